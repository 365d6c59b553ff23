#pragma once

// Pixel steps of skin preparation on premultiplied 0xAARRGGBB rasters: composing the frames of
// an animated PNG on its canvas, and removing the faint fringe pixels that would show as dirt.

#include <cstdint>
#include <vector>

#include "skins/frames/png_animation.h"
#include "skins/image/decoded_image.h"

namespace tolvane::skin {

// The frames of `animation`, each a snapshot of the whole canvas after drawing it, following
// every frame's blend and dispose operations. Throws what Decode throws.
std::vector<DecodedImage> composeAnimation(const PngAnimation& animation);

// Makes every pixel of alpha 1 to kStrayAlpha fully transparent; answers whether any changed.
// Throws "Skin alpha filtering exceeds image budget" above 16000000 pixels and "Skin frame
// extent mismatch" when the pixels do not fill width x height.
bool filterStrayAlpha(DecodedImage& image);

}  // namespace tolvane::skin
