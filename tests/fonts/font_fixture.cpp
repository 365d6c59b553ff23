/*
 * Gives font tests a temporary font library and a small FreeType renderer. The fixture points the
 * font code at its own folders and clears the font caches on entry and exit, so fonts found by one
 * test are not served to the next. The renderer draws text through a font's fallback chain and
 * reports the advance, the ink and the faces used.
 */
#include "font_fixture.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H

#include <cstdlib>
#include <memory>

#include "fonts/resolution/font_resolution.h"

namespace tolvane::fonts::test {
namespace fs = std::filesystem;

// The environment and the font configuration are shared by the process, so only one fixture should
// be alive at a time.
FontFolders::FontFolders() {
  fs::create_directories(fonts());
  ::setenv("TOLVANE_TEST_CONFIG", (dataRoot() / "config.txt").c_str(), 1);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root() / "no-bus").string()).c_str(), 1);
  TLConfigureBundledFonts(fonts());
  ClearFontCaches();
}

FontFolders::~FontFolders() {
  // The font caches let go of the folder before it is removed.
  ClearFontCaches();
}

fs::path FontFolders::put(const fs::path& source, const fs::path& relative) const {
  const fs::path target = fonts() / relative;
  fs::create_directories(target.parent_path());
  fs::copy_file(source, target, fs::copy_options::overwrite_existing);
  return target;
}

// The returned name has no face index; for a collection the caller appends one, such as "/1".
std::string FontFolders::imported(const fs::path& source, const std::string& uuid,
                                  const std::string& file) const {
  put(source, fs::path(uuid) / file);
  return "@font/" + uuid + "/" + file;
}

namespace {

struct Library {
  FT_Library handle = nullptr;
  Library() { FT_Init_FreeType(&handle); }
  ~Library() { FT_Done_FreeType(handle); }
};

struct Face {
  FT_Face handle = nullptr;
  ~Face() {
    // A file that failed to open leaves the handle null.
    if (handle)
      FT_Done_Face(handle);
  }
};

// Design coordinates are set for all axes together, so an axis the descriptor does not name gets
// its default. Values are 16.16 fixed point: a weight of 700 becomes 700 * 65536 = 45875200. A
// face without variation axes is left as it is.
void ApplyVariations(FT_Library library, FT_Face face, const FontDescriptor& descriptor) {
  FT_MM_Var* master = nullptr;
  if (descriptor.variations.empty() || FT_Get_MM_Var(face, &master) != 0)
    return;
  std::vector<FT_Fixed> coordinates(master->num_axis);
  for (FT_UInt i = 0; i < master->num_axis; ++i) {
    auto value = descriptor.variations.find(static_cast<std::uint32_t>(master->axis[i].tag));
    coordinates[i] = value == descriptor.variations.end()
                         ? master->axis[i].def
                         : static_cast<FT_Fixed>(value->second * 65536.0);
  }
  FT_Set_Var_Design_Coordinates(face, master->num_axis, coordinates.data());
  FT_Done_MM_Var(library, master);
}

}  // namespace

DrawnText Draw(const Font& font, const std::u32string& text) {
  // Declared before the faces so that it is destroyed after them; FT_Done_FreeType also releases
  // the library's remaining faces, and closing one afterwards would free it twice.
  Library library;
  std::vector<FontDescriptor> chain = {font.descriptor};
  chain.insert(chain.end(), font.cascade.begin(), font.cascade.end());
  std::vector<std::unique_ptr<Face>> faces;
  for (const FontDescriptor& descriptor : chain) {
    auto face = std::make_unique<Face>();
    if (FT_New_Face(library.handle, descriptor.file.c_str(), descriptor.face, &face->handle) == 0) {
      FT_Set_Pixel_Sizes(face->handle, 0, static_cast<FT_UInt>(font.size));
      ApplyVariations(library.handle, face->handle, descriptor);
    } else {
      // A font that cannot be opened still takes its slot, so faces[i] and chain[i] keep referring
      // to the same font.
      face->handle = nullptr;
    }
    faces.push_back(std::move(face));
  }
  DrawnText drawn;
  for (char32_t character : text) {
    // The first font in the chain that has the character and can render it wins. A character found
    // in none adds nothing to the result.
    for (std::size_t i = 0; i < faces.size(); ++i) {
      FT_Face face = faces[i]->handle;
      FT_UInt glyph = face ? FT_Get_Char_Index(face, character) : 0;
      if (glyph == 0 || FT_Load_Glyph(face, glyph, FT_LOAD_RENDER) != 0)
        continue;
      // Advances are in 1/64 pixel, so 1280 adds 20 pixels.
      drawn.advance += face->glyph->advance.x / 64.0;
      // Rendering gives one coverage byte per pixel, and ink is their sum. Rows are pitch bytes
      // apart, which may be more than the width.
      const FT_Bitmap& bitmap = face->glyph->bitmap;
      for (unsigned row = 0; row < bitmap.rows; ++row)
        for (unsigned column = 0; column < bitmap.width; ++column)
          drawn.ink += bitmap.buffer[row * bitmap.pitch + column];
      drawn.faces.push_back(chain[i]);
      break;
    }
  }
  return drawn;
}

}  // namespace tolvane::fonts::test
