#pragma once

// The parsed, immutable description of a skin's candidate window, read from the "skin.ini" of an
// archive's file map. Entries that are skipped without failing the skin leave Chinese warnings.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "skins/archive/file_map.h"

namespace tolvane::skin {

// The six layout variants; the value orders the layouts map.
enum class Variant : int {
  horizontal = 0,           // [scheme_h1]: code line and candidates in one panel
  vertical = 1,             // [scheme_v1]
  horizontalCode = 2,       // [scheme_h2] "pinyin_": the code panel of a two-panel window
  horizontalCandidate = 3,  // [scheme_h2] "zhongwen_": the candidate panel
  verticalCode = 4,         // [scheme_v2] "pinyin_"
  verticalCandidate = 5,    // [scheme_v2] "zhongwen_"
};

// How one axis of the background is resized: the head and tail source pixels stay fixed and the
// middle is stretched, or tiled when `tile` is set.
struct Stretch {
  bool tile = false;
  std::uint32_t head = 0;
  std::uint32_t tail = 0;
};

// Margins in the order top, bottom, left, right.
using Margins = std::array<int, 4>;
using Alignment = std::array<int, 10>;

struct Decoration {
  std::u16string image;
  Alignment alignment{};
  bool hasAlignment = false;
};

struct PageButton {
  std::u16string enabledImage;
  std::u16string disabledImage;
  bool valid = false;
  Alignment alignment{};
  bool hasAlignment = false;
};

struct Layout {
  std::u16string background;  // archive path, never empty
  Stretch horizontal;
  Stretch vertical;
  Margins codeMargins{};
  Margins candidateMargins{};
  int minimumWidth = 0;   // 1 to 8192, 0 when absent
  int minimumHeight = 0;  // 1 to 8192, 0 when absent
  std::vector<Decoration> decorations;
  PageButton pageUp;
  PageButton pageDown;
};

struct Definition {
  std::u16string name = u"默认";
  std::u16string author;
  std::u16string chineseFont;
  std::u16string latinFont;
  std::u16string previewImage;  // archive path of a file in `images`, or empty
  float fontSize = 17;
  float candidateSpacing = 8.5f;
  float lineSpacing = 0;
  float characterSpacing = 0;
  float annotationSpacing = 0;
  std::uint32_t codeColor = 0xFF333333;            // ARGB
  std::uint32_t firstCandidateColor = 0xFF2869B0;  // ARGB
  std::uint32_t candidateColor = 0xFF333333;       // ARGB
  std::uint32_t hintColor = 0xFF666666;            // ARGB
  std::map<Variant, Layout> layouts;               // never empty
  FileMap images;  // exactly the preview and the images the stored layouts use
  std::vector<std::u16string> warnings;

  // The layout for a window: the wanted variant, else the single panel of the same orientation,
  // else its two-panel candidate panel, else the single panel of the other orientation.
  const Layout* choose(bool vertical, bool showsCode, bool showsCandidates) const;
};

// Throws std::runtime_error when "skin.ini" is missing, malformed, or names no usable background.
Definition parseDefinition(FileMap files);

}  // namespace tolvane::skin
