// Builds one built-in skin: draws the pictures of its style and packs them with its skin.ini.
// Usage: tolvane_skin_maker STYLE SKIN_INI OUTPUT_SSF

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/skin_maker/skin_art.h"

int main(int argc, char** argv) {
  using namespace tolvane::skin_maker;
  if (argc != 4) {
    std::fprintf(stderr, "usage: tolvane_skin_maker STYLE SKIN_INI OUTPUT_SSF\n");
    return 64;
  }
  try {
    std::ifstream ini(argv[2], std::ios::binary);
    if (!ini) {
      std::fprintf(stderr, "cannot read %s\n", argv[2]);
      return 1;
    }
    SkinFiles files = DrawSkinImages(argv[1]);
    files["skin.ini"] = Bytes(std::istreambuf_iterator<char>(ini), {});
    const Bytes archive = ZipSkin(files);
    const std::filesystem::path output(argv[3]);
    std::filesystem::create_directories(output.parent_path());
    const std::filesystem::path staging = output.string() + ".tmp";
    std::ofstream out(staging, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(archive.data()),
              static_cast<std::streamsize>(archive.size()));
    out.close();
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", argv[3]);
      return 1;
    }
    std::filesystem::rename(staging, output);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tolvane_skin_maker: %s\n", error.what());
    return 1;
  }
  return 0;
}
