/*
 * Replays an animated PNG onto one canvas and scrubs nearly transparent pixels out of finished
 * rasters. composeAnimation clips each frame's rectangle to the canvas, blends the decoded picture
 * into it through draw and over, and copies the whole canvas out before the dispose step readies
 * it for the next frame. Frames must be taken in order, since each one builds on the pixels the
 * last left behind. filterStrayAlpha handles one raster on its own.
 */
#include "skins/prepare/frame_composer.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "skins/prepare/prepared_skin.h"

namespace tolvane::skin {
namespace {

std::uint32_t channel(std::uint32_t pixel, int shift) {
  return (pixel >> shift) & 0xFF;
}

// Premultiplied source-over of one pixel.
std::uint32_t over(std::uint32_t source, std::uint32_t destination) {
  // The share of the destination that shows through. Source 0x80800000 over opaque 0xFF0000FF
  // gives keep 127: blue becomes (255 * 127 + 127) / 255 = 127 and alpha 128 + 127 = 255, so the
  // result is 0xFF80007F. Adding 127 rounds to nearest.
  const std::uint32_t keep = 255 - (source >> 24);
  if (keep == 255)
    return destination;
  if (keep == 0)
    return source;
  std::uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const std::uint32_t value =
        channel(source, shift) + (channel(destination, shift) * keep + 127) / 255;
    // A colour channel larger than its alpha can push the sum past 255; without the cap it would
    // spill into the next channel's bits.
    result |= std::min<std::uint32_t>(value, 255) << shift;
  }
  return result;
}

struct Region {
  std::uint32_t x0, y0, x1, y1;
};

Region clampRegion(const DecodedImage& canvas, const PngFrame& frame) {
  const auto clampX = [&](std::uint64_t x) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(x, canvas.width));
  };
  const auto clampY = [&](std::uint64_t y) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(y, canvas.height));
  };
  // The sums are 64-bit so that offset plus extent cannot wrap. On a canvas 100 wide, x 90 with
  // width 20 gives columns 90 to 100; a frame wholly outside gives an empty region.
  return {clampX(frame.x), clampY(frame.y), clampX(std::uint64_t{frame.x} + frame.width),
          clampY(std::uint64_t{frame.y} + frame.height)};
}

void clear(DecodedImage& canvas, const Region& region) {
  for (std::uint32_t y = region.y0; y < region.y1; ++y)
    std::fill_n(canvas.pixels.begin() + std::size_t{y} * canvas.width + region.x0,
                region.x1 - region.x0, 0u);
}

void draw(DecodedImage& canvas, const DecodedImage& picture, const Region& region) {
  for (std::uint32_t y = region.y0; y < region.y1; ++y) {
    const std::uint32_t py = y - region.y0;
    // A picture smaller than its region leaves the remaining canvas pixels as they are.
    if (py >= picture.height)
      break;
    for (std::uint32_t x = region.x0; x < region.x1; ++x) {
      const std::uint32_t px = x - region.x0;
      if (px >= picture.width)
        break;
      std::uint32_t& target = canvas.pixels[std::size_t{y} * canvas.width + x];
      target = over(picture.pixels[std::size_t{py} * picture.width + px], target);
    }
  }
}

}  // namespace

std::vector<DecodedImage> composeAnimation(const PngAnimation& animation) {
  DecodedImage canvas;
  canvas.width = animation.width;
  canvas.height = animation.height;
  std::vector<DecodedImage> frames;
  try {
    canvas.pixels.assign(std::size_t{canvas.width} * canvas.height, 0u);
    frames.reserve(animation.frames.size());
  } catch (const std::bad_alloc&) {
    throw std::runtime_error("SSF canvas allocation");
  }
  for (const PngFrame& frame : animation.frames) {
    const Region region = clampRegion(canvas, frame);
    std::vector<std::uint32_t> previous;
    // Saved before the blend step clears anything, because dispose 2 brings back the canvas as it
    // was before this frame touched it.
    if (frame.dispose == 2)
      previous = canvas.pixels;
    const DecodedImage picture = Decode(frame.png);
    // Blend 0 replaces instead of mixing: over a zeroed destination, over returns the source
    // unchanged.
    if (frame.blend == 0)
      clear(canvas, region);
    draw(canvas, picture, region);
    frames.push_back(canvas);
    if (frame.dispose == 1)
      clear(canvas, region);
    if (frame.dispose == 2)
      canvas.pixels = std::move(previous);
  }
  return frames;
}

bool filterStrayAlpha(DecodedImage& image) {
  const std::uint64_t count = std::uint64_t{image.width} * image.height;
  if (count > kMaxImagePixels)
    throw std::runtime_error("Skin alpha filtering exceeds image budget");
  if (image.pixels.size() != count)
    throw std::runtime_error("Skin frame extent mismatch");
  bool changed = false;
  for (std::uint32_t& pixel : image.pixels) {
    const std::uint32_t alpha = pixel >> 24;
    // Alpha 0 is left out so that pixels already transparent do not count as a change.
    if (alpha >= 1 && alpha <= kStrayAlpha) {
      pixel = 0;
      changed = true;
    }
  }
  return changed;
}

}  // namespace tolvane::skin
