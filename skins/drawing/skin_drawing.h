#pragma once

// Pixel and geometry functions of the skin view: sharpening a downscaled background, device-pixel
// snapped nine-slice parts, and an annotation colour that reads on the pixels beneath it.
// Stateless.

#include <cstdint>
#include <vector>

#include "skins/definition/definition.h"
#include "skins/image/decoded_image.h"

namespace tolvane::tsf {

// Unsharp mask (amount 0.3, 3 x 3 Gaussian) of the interior pixels whose whole neighbourhood
// has alpha 250 or more; premultiplied 0xAARRGGBB pixels, changed in place; alpha never changes.
void sharpenSkinRaster(std::vector<std::uint32_t>& raster, std::uint32_t width,
                       std::uint32_t height);

}  // namespace tolvane::tsf

namespace tolvane::skin {

struct BackgroundSlice {
  double sourceStart = 0;
  double sourceLength = 0;
  double destinationStart = 0;
  double destinationEnd = 0;
  bool operator==(const BackgroundSlice&) const = default;
};

struct Size {
  double width = 0;
  double height = 0;
};
struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// One axis of the nine-slice drawing of `length` source pixels onto `viewLength` points, the
// layout being `layoutLength` points at `scale` points per pixel. Ends are snapped to device
// pixels (p * snapScale + snapOffset rounded) unless `snapScale` is 0; zero-width slices drop.
std::vector<BackgroundSlice> backgroundSlices(std::uint32_t length, double viewLength,
                                              double layoutLength, double scale,
                                              const Stretch& stretch, double snapScale,
                                              double snapOffset);

// `alternative` (ARGB) when, in every frame, at least 8 of the 9 sample points of `rect` lie on
// opaque pixels close to `primary` and far from `alternative`; else `primary`.
std::uint32_t TLAnnotationInk(const std::vector<DecodedImage>& frames, const Layout& layout,
                              Size size, Rect rect, double scale, std::uint32_t primary,
                              std::uint32_t alternative);

}  // namespace tolvane::skin
