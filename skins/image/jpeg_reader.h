#pragma once

// JPEG pictures in skins (backgrounds are often photographs). The header is read and its size
// handed to `accept` before any pixel is decoded; memory and progressive scans are bounded, so a
// small file cannot make the decoder spend without limit.

#include <cstdint>
#include <functional>
#include <vector>

#include "skins/archive/file_map.h"

namespace tolvane::skin {

// Starts with the JPEG start-of-image marker.
bool looksLikeJpeg(const Bytes& bytes);

struct JpegPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // width x height x 4, rows from the top; empty for a header
};

// Reads the header, calls `accept` (width, height), which throws to refuse the size, and, unless
// `headerOnly`, decodes the pixels. Throws "Invalid SSF image" for anything libjpeg refuses.
JpegPicture readJpeg(const Bytes& bytes, bool headerOnly,
                     const std::function<void(std::uint32_t, std::uint32_t)>& accept);

}  // namespace tolvane::skin
