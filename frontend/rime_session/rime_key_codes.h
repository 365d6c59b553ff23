#pragma once

// macOS key codes to the X11 key symbols and modifier masks the Rime engine reads.

#include <cstdint>

namespace tolvane::frontend {

// Rime modifier masks.
inline constexpr int kRimeShiftMask = 1;
inline constexpr int kRimeLockMask = 2;
inline constexpr int kRimeControlMask = 4;
inline constexpr int kRimeAltMask = 8;
inline constexpr int kRimeReleaseMask = 1 << 30;

// F1 to F20 by key code; else a function-key character U+F704 to U+F71B (F1 to F24); else 0.
int TLRimeFunctionKey(std::uint16_t keyCode, char16_t character);
// The keypad keys (the JIS keypad comma among them); 0 for any other key.
int TLRimeKeypadKey(std::uint16_t keyCode);
// Return, Tab, Delete, Escape, Forward Delete, the arrows and the navigation keys; else 0.
int TLRimeNamedKey(std::uint16_t keyCode);
// The mask of Shift, Control and Option in macOS modifier flags.
int TLRimeModifierMask(std::uint32_t modifierFlags);

}  // namespace tolvane::frontend
