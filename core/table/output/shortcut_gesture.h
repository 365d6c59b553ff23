#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tolvane::core {

// One name of the gesture name table, as in "VK_OEM_PLUS" 187.
struct ShortcutKeyName {
  std::u16string_view name;
  std::int32_t virtualKey;
};

// The 86 key names of shortcut texts: navigation and editing keys, the punctuation keys, digits,
// letters and F1 to F24. Not the key-name table of the selection keys.
std::span<const ShortcutKeyName> ShortcutGestureNames();

// A keyboard shortcut: one Windows virtual key with Control and/or Alt, and maybe Shift. Its text
// form is modifier names and one key name joined by "+", such as "Ctrl+VK_OEM_PLUS".
struct ShortcutGesture {
  std::int32_t virtualKey = 0;  // 1 to 255
  bool control = false;
  bool alt = false;
  bool shift = false;

  // None when Win is held, the key is out of range or a modifier key, or neither Control nor
  // Alt is held.
  static std::optional<ShortcutGesture> Create(std::int32_t virtualKey, bool control, bool alt,
                                               bool shift, bool win);
  // Reads "Ctrl+Shift+VK_A", « ctrl + 0x4a » and the like (pieces in any order, ignoring case).
  static std::optional<ShortcutGesture> Parse(std::u16string_view text);

  // Note the order: Shift first.
  bool Matches(std::int32_t key, bool shiftHeld, bool controlHeld, bool altHeld,
               bool winHeld) const;
  // "Ctrl+", "Alt+", "Shift+" as set, then the key's name or "0x" and two hex digits.
  std::u16string ConfigString() const;

  bool operator==(const ShortcutGesture&) const = default;
};

// Built-in reservations a shortcut collides with.
inline constexpr std::int32_t kNoShortcutConflict = 0;
inline constexpr std::int32_t kCtrlSpaceConflict = 1;
inline constexpr std::int32_t kAltBackslashConflict = 2;
inline constexpr std::int32_t kCtrlDigitConflict = 3;
inline constexpr std::int32_t kAltDigitConflict = 4;

std::int32_t ReservedShortcutConflict(const ShortcutGesture& gesture, bool ctrlSpaceReserved,
                                      bool altBackslashReserved);

}  // namespace tolvane::core
