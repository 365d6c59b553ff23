#pragma once

// Strict text decoders for "skin.ini" and archive member names. All throw std::runtime_error.

#include <cstddef>
#include <cstdint>
#include <string>

#include "skins/archive/file_map.h"

namespace tolvane::skin {

inline constexpr std::size_t kMaxSkinIniBytes = 0x100000;

// UTF-16 with a byte-order mark (either order), else UTF-8 (a leading EF BB BF is dropped).
std::u16string decodeText(const Bytes& bytes);

// Strict UTF-8: no overlong forms, surrogates or code points above U+10FFFF.
std::u16string utf8(const std::uint8_t* bytes, std::size_t length);

// UTF-16 without a byte-order mark; surrogates must pair.
std::u16string utf16(const std::uint8_t* bytes, std::size_t length, bool bigEndian);

}  // namespace tolvane::skin
