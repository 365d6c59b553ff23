#pragma once

// A data root in a temporary folder (through "TOLVANE_TEST_CONFIG", no session bus) with its
// font folder, real Debian font files to put in it, and text drawn with FreeType through a
// resolved font, face by face in cascade order.

#include <filesystem>
#include <string>
#include <vector>

#include "fonts/resolution/font_descriptor.h"
#include "tests/support/temporary_folder.h"

namespace tolvane::fonts::test {

inline const std::filesystem::path kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::filesystem::path kDejaVuSansBold =
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline const std::filesystem::path kWenKai =
    "/usr/share/fonts/truetype/lxgw-wenkai/LXGWWenKai-Regular.ttf";
inline const std::filesystem::path kMicroHeiCollection =
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
inline const std::filesystem::path kInterVariable =
    "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf";

inline const std::string kUuidA = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
inline const std::string kUuidB = "0E984725-C51C-4BF4-9960-E1C80E27ABA0";

class FontFolders {
 public:
  FontFolders();
  ~FontFolders();
  FontFolders(const FontFolders&) = delete;
  FontFolders& operator=(const FontFolders&) = delete;

  const std::filesystem::path& root() const { return folder_.path(); }
  std::filesystem::path dataRoot() const { return root() / "data"; }
  std::filesystem::path fonts() const { return dataRoot() / "字体"; }

  // Copies `source` to `relative` below the font folder (folders made as needed).
  std::filesystem::path put(const std::filesystem::path& source,
                            const std::filesystem::path& relative) const;
  // "@font/<uuid>/<file>" after putting `source` there.
  std::string imported(const std::filesystem::path& source, const std::string& uuid,
                       const std::string& file) const;

 private:
  test_support::TemporaryFolder folder_;
};

struct DrawnText {
  double advance = 0;                 // pixels
  long ink = 0;                       // sum of coverage over all glyph bitmaps
  std::vector<FontDescriptor> faces;  // the face that drew each character
};

// Draws each character with the first face of the font (primary, then cascade) that has it,
// at the font's size in pixels, with the face's variation values applied.
DrawnText Draw(const Font& font, const std::u32string& text);

}  // namespace tolvane::fonts::test
