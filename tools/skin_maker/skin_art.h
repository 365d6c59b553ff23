#pragma once

// The pictures of the built-in skins, drawn with Cairo: a nine-slice panel whose fixed ends are
// 44 pixels on either axis and whose middle repeats every 12 pixels, so that it may be tiled or
// stretched. Designed for a "font_size" of 32: crisp on screens of scale 1 and 2.

#include <string_view>

#include "tools/skin_maker/skin_package.h"

namespace tolvane::skin_maker {

inline constexpr int kPanelWidth = 184;
inline constexpr int kPanelHeight = 136;

// The images of one style by file name: "felt" (light, stitched edge), "night" (dark) or
// "dawn" (light, animated with `frames` frames). Throws std::invalid_argument for other styles.
SkinFiles DrawSkinImages(std::string_view style, int frames = 24);

}  // namespace tolvane::skin_maker
