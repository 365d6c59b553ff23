#pragma once

// The Han ideographs the built-in sentence data is made of: the unified and compatibility
// ideograph blocks and the ideographic number zero.

namespace tolvane::tools {

inline bool IsHanIdeograph(char32_t c) {
  return c == 0x3007 || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x323AF);
}

}  // namespace tolvane::tools
