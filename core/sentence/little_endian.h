/*
 * Assembles each value byte by byte, so neither the host's byte order nor the pointer's alignment
 * matters.
 */
#pragma once

// Little-endian integers and floats read from byte spans; the caller checks the bounds.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tolvane::core {

// `width` may be at most 8; the bytes 34 12 give 0x1234. Each byte is widened before the shift, or
// its bits would be lost.
inline std::uint64_t LoadLittleEndian(const std::byte* p, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    value |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  }
  return value;
}

inline std::uint16_t LoadU16(const std::byte* p) {
  return static_cast<std::uint16_t>(LoadLittleEndian(p, 2));
}
inline std::uint32_t LoadU32(const std::byte* p) {
  return static_cast<std::uint32_t>(LoadLittleEndian(p, 4));
}
inline std::uint64_t LoadU64(const std::byte* p) {
  return LoadLittleEndian(p, 8);
}
inline float LoadF32(const std::byte* p) {
  return std::bit_cast<float>(LoadU32(p));
}

}  // namespace tolvane::core
