#pragma once

#include <cstddef>
#include <cstdint>

namespace tolvane::skin {

// The CRC-32 of ZIP and PNG (reflected polynomial 0xEDB88320, all-ones start, final complement);
// 0 for an empty input.
std::uint32_t crc32(const std::uint8_t* bytes, std::size_t length);

}  // namespace tolvane::skin
