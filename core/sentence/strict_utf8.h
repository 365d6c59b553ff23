#pragma once

// Decoding of UTF-8 that must be well-formed (RFC 3629): no overlong form, no surrogate code
// point, nothing above U+10FFFF, no stray or missing continuation byte.

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace tolvane::core {

// The UTF-16 text of the bytes, or nothing when they are not well-formed UTF-8.
std::optional<std::u16string> DecodeStrictUtf8(std::span<const std::byte> bytes);

}  // namespace tolvane::core
