#pragma once

// Walking UTF-16 text by code points: a high surrogate followed by a low surrogate is one
// supplementary code point; any other unit, an unpaired surrogate too, stands for itself.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tolvane::platform {

inline bool IsHighSurrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
inline bool IsLowSurrogate(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The code point starting at `offset`, and in `length` its number of units (1 or 2).
inline std::uint32_t CodePointAt(std::u16string_view text, std::size_t offset,
                                 std::size_t& length) {
  char16_t unit = text[offset];
  if (IsHighSurrogate(unit) && offset + 1 < text.size() && IsLowSurrogate(text[offset + 1])) {
    length = 2;
    return 0x10000 + ((static_cast<std::uint32_t>(unit) - 0xD800) << 10) +
           (static_cast<std::uint32_t>(text[offset + 1]) - 0xDC00);
  }
  length = 1;
  return unit;
}

// Appends a code point as one unit or as a surrogate pair (from U+10000).
inline void AppendCodePoint(std::u16string& out, std::uint32_t codePoint) {
  if (codePoint < 0x10000) {
    out.push_back(static_cast<char16_t>(codePoint));
    return;
  }
  codePoint -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
}

}  // namespace tolvane::platform
