#pragma once

// Windows virtual keys and the macOS key codes of the stored action shortcuts, both ways: the one
// table between the two vocabularies.

#include <cstdint>
#include <optional>
#include <string>

namespace tolvane::catalog {

struct MacKey {
  std::int64_t code = 0;  // macOS virtual key code
  std::string label;      // the key's name as shown to the user
};

// The macOS key of a Windows virtual key; nothing for keys the shortcuts cannot use.
std::optional<MacKey> MacKeyOfWindowsKey(int windowsKey);

// The Windows key of a macOS key code, the inverse of MacKeyOfWindowsKey; nothing for a code no
// Windows key maps to (the modifier keys, keypad Enter, keys of no US keyboard).
std::optional<int> WindowsKeyOfMacKey(std::int64_t macCode);

// The Windows key name ("VK_J", "0x60") of a macOS key code, as Control+key gestures write
// it; nothing when no Windows key maps to the code.
std::optional<std::string> WindowsKeyNameOfMacKey(std::int64_t macCode);

}  // namespace tolvane::catalog
