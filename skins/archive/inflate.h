#pragma once

#include <cstddef>
#include <cstdint>

#include "skins/archive/file_map.h"

namespace tolvane::skin {

// Inflates `data` in one pass into a buffer of exactly `expected` bytes: a zlib stream (header and
// Adler-32 checked) when `zlib` is set, raw deflate otherwise. The stream must end, be consumed
// whole and fill the buffer exactly; a stream that would write more fails instead of growing.
Bytes inflate(const std::uint8_t* data, std::size_t length, std::uint64_t expected, bool zlib);

}  // namespace tolvane::skin
