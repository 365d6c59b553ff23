#pragma once

// A key event as the input controller sees it, in the vocabulary stored shortcuts use: macOS
// virtual key codes and device-independent modifier flags. Modifier flags are those in effect
// after the event (a Shift key-down already carries Shift).

#include <cstdint>
#include <string>

namespace tolvane::platform {

enum class KeyEventType { kKeyDown, kKeyUp, kFlagsChanged };

// Device-independent modifier flags (the high 16 bits).
inline constexpr std::uint32_t kModifierCapsLock = 0x10000;
inline constexpr std::uint32_t kModifierShift = 0x20000;
inline constexpr std::uint32_t kModifierControl = 0x40000;
inline constexpr std::uint32_t kModifierOption = 0x80000;
inline constexpr std::uint32_t kModifierCommand = 0x100000;
inline constexpr std::uint32_t kModifierNumericPad = 0x200000;
inline constexpr std::uint32_t kModifierFunction = 0x800000;
inline constexpr std::uint32_t kDeviceIndependentModifierMask = 0xFFFF0000;

// Side-specific device bits (the low 16 bits), set while that side's key is known to be down.
inline constexpr std::uint32_t kDeviceLeftControl = 0x1;
inline constexpr std::uint32_t kDeviceLeftShift = 0x2;
inline constexpr std::uint32_t kDeviceRightShift = 0x4;
inline constexpr std::uint32_t kDeviceLeftCommand = 0x8;
inline constexpr std::uint32_t kDeviceRightCommand = 0x10;
inline constexpr std::uint32_t kDeviceLeftOption = 0x20;
inline constexpr std::uint32_t kDeviceRightOption = 0x40;
inline constexpr std::uint32_t kDeviceRightControl = 0x2000;

struct KeyEvent {
  KeyEventType type = KeyEventType::kKeyDown;
  std::uint16_t keyCode = 0;        // macOS virtual key code
  std::uint32_t modifierFlags = 0;  // after the event
  std::u16string characters;        // the text the key types, control characters included
  // The text with only Shift applied; function keys give their private-use characters
  // (U+F700 up ... U+F704 F1 ...).
  std::u16string charactersIgnoringModifiers;
  bool isRepeat = false;  // an auto-repeated key-down

  bool operator==(const KeyEvent&) const = default;
};

}  // namespace tolvane::platform
