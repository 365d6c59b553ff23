#pragma once

// Decoding of skin images (PNG or JPEG) into premultiplied 32-bit pixels. The dimensions are
// read from the header and checked against the budgets before any pixel is decoded.

#include <cstdint>
#include <vector>

#include "skins/archive/file_map.h"

namespace tolvane::skin {

inline constexpr std::uint32_t kMaxImageSide = 8192;
inline constexpr std::uint64_t kMaxImagePixels = 16000000;

// Pixels 0xAARRGGBB with premultiplied alpha, row by row from the top.
struct DecodedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint32_t> pixels;
};

// The size from the image header: "Invalid SSF image" when the bytes are no decodable image,
// "SSF image too large" when a side is outside 1 to 8192 or there are more than 16000000 pixels.
struct ImageSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
ImageSize imageSize(const Bytes& bytes);

// The first picture of the bytes (PNG or JPEG), with the same failures as imageSize; the size check
// comes before the pixel buffer is made.
DecodedImage Decode(const Bytes& bytes);

}  // namespace tolvane::skin
