/*
 * Pixel and geometry calculations for drawing a skin: sharpening a raster in place, cutting a
 * background axis into snapped slices, and choosing between two text colours by the background
 * beneath. The last two share sliceAxis, one to lay source pixels out on the view and the other to
 * trace view points back to source pixels. Pixels hold alpha in the top byte, and the sharpening
 * treats the colour channels as premultiplied by it.
 */
#include "skins/drawing/skin_drawing.h"

#include <algorithm>
#include <cmath>

#include "skins/definition/slice_axis.h"

namespace tolvane::tsf {
namespace {

// Alpha sits in the top byte, so comparing a whole pixel with this tests for an alpha of at least
// 0xFA.
constexpr std::uint32_t kOpaqueEnough = 0xFA000000;

float unpremultiplied(std::uint32_t pixel, int shift) {
  const float alpha = static_cast<float>(pixel >> 24);
  const float value = static_cast<float>((pixel >> shift) & 0xFF);
  // Divides by 1 for an alpha of 0 or 1, which avoids a division by zero.
  return value * 255.0f / (alpha < 2 ? 1.0f : alpha);
}

// The caller must keep x and y at least one pixel from each edge, or the 3 by 3 window leaves the
// raster.
bool neighbourhoodOpaque(const std::vector<std::uint32_t>& pixels, std::uint32_t width,
                         std::uint32_t x, std::uint32_t y) {
  for (std::uint32_t dy = 0; dy < 3; ++dy)
    for (std::uint32_t dx = 0; dx < 3; ++dx)
      if (pixels[std::size_t{y + dy - 1} * width + x + dx - 1] < kOpaqueEnough)
        return false;
  return true;
}

std::uint32_t sharpened(const std::vector<std::uint32_t>& pixels, std::uint32_t width,
                        std::uint32_t x, std::uint32_t y) {
  // The weights add up to 1, so an even area blurs to itself and is not changed.
  static constexpr float kWeights[3][3] = {
      {1 / 16.f, 1 / 8.f, 1 / 16.f}, {1 / 8.f, 1 / 4.f, 1 / 8.f}, {1 / 16.f, 1 / 8.f, 1 / 16.f}};
  const std::uint32_t centre = pixels[std::size_t{y} * width + x];
  const std::uint32_t alpha = centre >> 24;
  std::uint32_t result = centre & 0xFF000000;
  for (int shift = 0; shift <= 16; shift += 8) {
    float blur = 0;
    for (std::uint32_t dy = 0; dy < 3; ++dy)
      for (std::uint32_t dx = 0; dx < 3; ++dx)
        blur += kWeights[dy][dx] *
                unpremultiplied(pixels[std::size_t{y + dy - 1} * width + x + dx - 1], shift);
    float value = unpremultiplied(centre, shift);
    const float d = value - blur;
    // Differences of up to 1 are left alone. For an opaque pixel of 100 with a blur of 80, d is 20
    // and the value becomes 106.
    if (std::fabs(d) > 1)
      value += 0.3f * d;
    const float premultiplied = std::round(value * static_cast<float>(alpha) / 255.0f);
    // A premultiplied channel may not exceed its alpha, which itself is kept from the centre
    // pixel.
    const float clamped = std::clamp(premultiplied, 0.0f, static_cast<float>(alpha));
    result |= static_cast<std::uint32_t>(clamped) << shift;
  }
  return result;
}

}  // namespace

void sharpenSkinRaster(std::vector<std::uint32_t>& raster, std::uint32_t width,
                       std::uint32_t height) {
  if (width < 3 || height < 3 || raster.size() < std::size_t{width} * height)
    return;
  // Reading from a copy keeps pixels already sharpened from feeding into their neighbours. The
  // one-pixel border has no full window and stays as it is.
  const std::vector<std::uint32_t> source = raster;
  for (std::uint32_t y = 1; y + 1 < height; ++y)
    for (std::uint32_t x = 1; x + 1 < width; ++x)
      if (neighbourhoodOpaque(source, width, x, y))
        raster[std::size_t{y} * width + x] = sharpened(source, width, x, y);
}

}  // namespace tolvane::tsf

namespace tolvane::skin {
namespace {

// Moves p so that p * snapScale + snapOffset is a whole number: with scale 1.5 and offset 0, 3
// maps to 4.5, rounds to 5 and returns as 3.33. A scale of 0 turns snapping off.
double snap(double p, double snapScale, double snapOffset) {
  if (snapScale == 0)
    return p;
  return (std::floor(p * snapScale + snapOffset + 0.5) - snapOffset) / snapScale;
}

// The source pixel under view coordinate `p` (in skin pixels), or -1 outside every slice.
std::int64_t sourcePixel(const std::vector<AxisSlice>& slices, double p, std::uint32_t length) {
  for (const AxisSlice& slice : slices) {
    // The half-open range gives a shared edge to the later slice and rules out a zero targetLength
    // in the division. For source 10 to 20 on target 10 to 30, p = 15 gives 12.5 and so pixel 12.
    if (slice.targetStart <= p && p < slice.targetStart + slice.targetLength) {
      const double source =
          (p - slice.targetStart) * slice.sourceLength / slice.targetLength + slice.sourceStart;
      return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::trunc(source)), 0,
                                      std::int64_t{length} - 1);
    }
  }
  return -1;
}

// Sums the three channel differences, each weighted by the alpha of `colour`; the pixel's own
// alpha is ignored. Opaque black against 0x101010 gives 48.
std::uint32_t colourDistance(std::uint32_t colour, std::uint32_t pixel) {
  const std::uint32_t alpha = colour >> 24;
  std::uint32_t distance = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int a = static_cast<int>((colour >> shift) & 0xFF);
    const int b = static_cast<int>((pixel >> shift) & 0xFF);
    distance += alpha * static_cast<std::uint32_t>(std::abs(a - b)) / 255;
  }
  return distance;
}

}  // namespace

std::vector<BackgroundSlice> backgroundSlices(std::uint32_t length, double viewLength,
                                              double layoutLength, double scale,
                                              const Stretch& stretch, double snapScale,
                                              double snapOffset) {
  if (length != 0 && viewLength != layoutLength) {
    // Caps the scale so that the fixed ends fit layoutLength. With length 100, head and tail 20
    // each, layoutLength 60 and scale 2, `fixed` is 40, the scale drops to 1.5 and the view is at
    // least 60 long. A one-pixel image has no fixed part and skips the division.
    const double fixed = std::min<double>(double(stretch.head) + stretch.tail, double(length) - 1);
    if (fixed > 0) {
      scale = std::min(scale, layoutLength / fixed);
      viewLength = std::max(viewLength, fixed * scale);
    }
  }
  const auto slices = sliceAxis(length, static_cast<float>(viewLength / scale), stretch);
  std::vector<BackgroundSlice> result;
  double start = snap(0, snapScale, snapOffset);
  for (std::size_t i = 0; i < slices.size(); ++i) {
    // Each slice ends where the next one starts, and both use the same snapped value, so rounding
    // opens no gap or overlap. A slice that snaps to nothing is left out.
    const double end = snap(i + 1 < slices.size() ? scale * slices[i + 1].targetStart : viewLength,
                            snapScale, snapOffset);
    if (start < end)
      result.push_back({slices[i].sourceStart, slices[i].sourceLength, start, end});
    start = end;
  }
  return result;
}

std::uint32_t TLAnnotationInk(const std::vector<DecodedImage>& frames, const Layout& layout,
                              Size size, Rect rect, double scale, std::uint32_t primary,
                              std::uint32_t alternative) {
  // The negated comparisons also reject NaN, which `<= 0` would let through.
  if (primary == alternative || frames.empty() || !(rect.width > 0) || !(rect.height > 0) ||
      !(scale > 0) || frames.front().width == 0 || frames.front().height == 0)
    return primary;
  const std::uint32_t w = frames.front().width;
  const std::uint32_t h = frames.front().height;
  const auto xs = sliceAxis(w, static_cast<float>(size.width / scale), layout.horizontal);
  const auto ys = sliceAxis(h, static_cast<float>(size.height / scale), layout.vertical);
  // Nine points at 20, 50 and 80 percent of the rectangle, turned into pixel indices once and
  // reused for each frame. A point outside the slices settles for the primary colour.
  std::vector<std::size_t> samples;
  for (const double fy : {0.2, 0.5, 0.8}) {
    for (const double fx : {0.2, 0.5, 0.8}) {
      const std::int64_t sx = sourcePixel(xs, (rect.x + fx * rect.width) / scale, w);
      const std::int64_t sy = sourcePixel(ys, (rect.y + fy * rect.height) / scale, h);
      if (sx < 0 || sy < 0)
        return primary;
      samples.push_back(static_cast<std::size_t>(sy) * w + static_cast<std::size_t>(sx));
    }
  }
  for (const DecodedImage& frame : frames) {
    // The indices were computed for the first frame's size, so a frame of another size cannot be
    // sampled with them.
    if (frame.width != w || frame.height != h || frame.pixels.size() != std::size_t{w} * h)
      return primary;
    int counted = 0;
    for (const std::size_t at : samples) {
      const std::uint32_t pixel = frame.pixels[at];
      if ((pixel >> 24) != 255)
        continue;
      // A sample counts when the primary nearly vanishes against the pixel and the alternative
      // stands out clearly. Pixels that are not fully opaque never count.
      if (colourDistance(primary, pixel) <= 50 && colourDistance(alternative, pixel) > 191)
        ++counted;
    }
    // One of the nine samples may fail, but each frame has to pass for the alternative to be used.
    if (counted < 8)
      return primary;
  }
  return alternative;
}

}  // namespace tolvane::skin
