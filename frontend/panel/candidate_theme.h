#pragma once

// The nine built-in candidate themes: four colours, an outline width and four corner radii
// each. Pure; callable from any thread.

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace tolvane::frontend {

// 0xAARRGGBB, sRGB.
using ThemeColour = std::uint32_t;

struct CandidateTheme {
  ThemeColour foreground;  // candidate text
  ThemeColour background;  // panel fill
  ThemeColour border;      // panel outline
  ThemeColour selection;   // behind the highlighted candidate
  double borderWidth;      // points
  double topLeftRadius;
  double topRightRadius;
  double bottomRightRadius;
  double bottomLeftRadius;
};

// The theme of that exact name; "默认" for any other name, the empty one included.
const CandidateTheme& candidateTheme(std::string_view name);

// An sRGB colour with components in 0…1.
struct RgbaColour {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 0;
  bool operator==(const RgbaColour&) const = default;
};

RgbaColour TLThemeColour(ThemeColour colour);
RgbaColour TLBuiltinCandidateForeground(std::string_view name);
RgbaColour TLBuiltinCandidateSelection(std::string_view name);

// `overlay` drawn over the opaque `base`.
RgbaColour TLOver(const RgbaColour& base, const RgbaColour& overlay);
// The WCAG contrast ratio of two opaque colours, 1 to 21.
double TLContrastRatio(const RgbaColour& first, const RgbaColour& second);
// The least alpha from `alpha` up at which `foreground` over each opaque background reads at
// 4.5:1 (WCAG AA for text); 1 when none does.
double TLReadableAlpha(const RgbaColour& foreground, double alpha,
                       std::initializer_list<RgbaColour> backgrounds);

}  // namespace tolvane::frontend
