// Feeds arbitrary bytes to the skin readers. The first byte picks the entry point, so that each
// grammar is reached directly: 0 a whole archive (then its definition and images), 1 an image,
// 2 a bare "skin.ini", 3 the expanded image of an encrypted container.

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "skins/archive/skin_container.h"
#include "skins/archive/ssf_archive.h"
#include "skins/definition/definition.h"
#include "skins/definition/slice_axis.h"
#include "skins/frames/png_animation.h"
#include "skins/image/decoded_image.h"

namespace {

using namespace tolvane::skin;

void image(const Bytes& bytes) {
  try {
    const PngAnimation animation = splitApng(bytes);
    std::vector<std::uint32_t> delays;
    for (const PngFrame& frame : animation.frames) {
      delays.push_back(frame.delay);
      try {
        Decode(frame.png);
      } catch (const std::runtime_error&) {
      }
    }
    animationFrame(delays, animation.plays, bytes.size() * 7919u);
    if (animation.frames.empty()) {
      Decode(bytes);
    }
  } catch (const std::runtime_error&) {
  }
}

void definition(FileMap files) {
  try {
    const Definition parsed = parseDefinition(std::move(files));
    for (bool vertical : {false, true}) {
      parsed.choose(vertical, true, true);
      parsed.choose(vertical, false, true);
      parsed.choose(vertical, true, false);
    }
    for (const auto& [variant, layout] : parsed.layouts) {
      sliceAxis(100, 37.5f, layout.horizontal);
      sliceAxis(7, 300, layout.vertical);
    }
    for (const auto& [path, bytes] : parsed.images) {
      image(bytes);
    }
  } catch (const std::runtime_error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const Bytes bytes(data + 1, data + size);
  switch (data[0] % 4) {
    case 0:
      try {
        definition(decodeArchive(bytes));
      } catch (const std::runtime_error&) {
      }
      break;
    case 1:
      image(bytes);
      break;
    case 3:
      try {
        FileMap files;
        readSkinImage(bytes, files);
      } catch (const std::runtime_error&) {
      }
      break;
    default:
      definition(FileMap{{u"skin.ini", bytes}, {u"bg.png", Bytes{1}}, {u"a/b.png", Bytes{2}}});
      break;
  }
  return 0;
}
