#include "skins/archive/crc32.h"

#include <zlib.h>

#include <algorithm>

namespace tolvane::skin {

std::uint32_t crc32(const std::uint8_t* bytes, std::size_t length) {
  uLong crc = ::crc32(0L, Z_NULL, 0);
  while (length > 0) {
    const uInt chunk = static_cast<uInt>(std::min<std::size_t>(length, 1u << 30));
    crc = ::crc32(crc, bytes, chunk);
    bytes += chunk;
    length -= chunk;
  }
  return static_cast<std::uint32_t>(crc);
}

}  // namespace tolvane::skin
