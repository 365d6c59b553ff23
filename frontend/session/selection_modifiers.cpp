#include "frontend/session/selection_modifiers.h"

#include <array>
#include <optional>

#include "platform/key_codes.h"

namespace tolvane::frontend {
namespace {

struct Side {
  std::uint16_t keyCode;
  std::int32_t virtualKey;
  std::uint32_t deviceBit;
  std::uint32_t familyFlag;
};

// Index i is bit i of the held set; sides 2k and 2k + 1 form one family.
constexpr std::array<Side, 8> kSides = {{
    {platform::kKeyCodeShift, core::kVirtualKeyLeftShift, platform::kDeviceLeftShift,
     platform::kModifierShift},
    {platform::kKeyCodeRightShift, core::kVirtualKeyRightShift, platform::kDeviceRightShift,
     platform::kModifierShift},
    {platform::kKeyCodeControl, core::kVirtualKeyLeftControl, platform::kDeviceLeftControl,
     platform::kModifierControl},
    {platform::kKeyCodeRightControl, core::kVirtualKeyRightControl, platform::kDeviceRightControl,
     platform::kModifierControl},
    {platform::kKeyCodeOption, core::kVirtualKeyLeftAlt, platform::kDeviceLeftOption,
     platform::kModifierOption},
    {platform::kKeyCodeRightOption, core::kVirtualKeyRightAlt, platform::kDeviceRightOption,
     platform::kModifierOption},
    {platform::kKeyCodeCommand, core::kVirtualKeyLeftWindows, platform::kDeviceLeftCommand,
     platform::kModifierCommand},
    {platform::kKeyCodeRightCommand, core::kVirtualKeyRightWindows, platform::kDeviceRightCommand,
     platform::kModifierCommand},
}};

std::optional<std::size_t> sideOf(std::uint16_t keyCode) {
  for (std::size_t i = 0; i < kSides.size(); ++i) {
    if (kSides[i].keyCode == keyCode) {
      return i;
    }
  }
  return std::nullopt;
}

std::int32_t functionKey(std::uint16_t keyCode) {
  const int number = platform::FunctionKeyNumber(keyCode);
  return number == 0 ? 0 : core::kVirtualKeyF1 + number - 1;
}

std::int32_t keypadOrNavigationKey(std::uint16_t keyCode) {
  if (const int digit = platform::KeypadDigit(keyCode); digit >= 0) {
    return core::kVirtualKeyNumpad0 + digit;
  }
  switch (keyCode) {
    case platform::kKeyCodeKeypadDecimal:
      return core::kVirtualKeyDecimal;
    case platform::kKeyCodeKeypadMultiply:
      return core::kVirtualKeyMultiply;
    case platform::kKeyCodeKeypadPlus:
      return core::kVirtualKeyAdd;
    case platform::kKeyCodeKeypadDivide:
      return core::kVirtualKeyDivide;
    case platform::kKeyCodeKeypadMinus:
      return core::kVirtualKeySubtract;
    case platform::kKeyCodeHome:
      return core::kVirtualKeyHome;
    case platform::kKeyCodePageUp:
      return core::kVirtualKeyPageUp;
    case platform::kKeyCodeForwardDelete:
      return core::kVirtualKeyDelete;
    case platform::kKeyCodeEnd:
      return core::kVirtualKeyEnd;
    case platform::kKeyCodePageDown:
      return core::kVirtualKeyPageDown;
    case platform::kKeyCodeLeftArrow:
      return core::kVirtualKeyLeft;
    case platform::kKeyCodeRightArrow:
      return core::kVirtualKeyRight;
    case platform::kKeyCodeDownArrow:
      return core::kVirtualKeyDown;
    case platform::kKeyCodeUpArrow:
      return core::kVirtualKeyUp;
    default:
      return 0;
  }
}

}  // namespace

std::int32_t TLNativeSelectionVirtualKey(std::uint16_t keyCode, char16_t character) {
  if (const std::int32_t key = functionKey(keyCode)) {
    return key;
  }
  if (character >= platform::kF1Character && character <= platform::kF24Character) {
    return core::kVirtualKeyF1 + (character - platform::kF1Character);
  }
  return keypadOrNavigationKey(keyCode);
}

ModifierEvent TLSelectionModifiers::Observe(const platform::KeyEvent& event) {
  const std::optional<std::size_t> side = sideOf(event.keyCode);
  if (!side) {
    return {};
  }
  const Side& own = kSides[*side];
  const std::size_t partner = *side ^ 1u;
  const Side& other = kSides[partner];
  ModifierEvent result;
  result.code = own.virtualKey;
  switch (event.type) {
    case platform::KeyEventType::kKeyDown:
      result.pressed = true;
      break;
    case platform::KeyEventType::kKeyUp:
      result.pressed = false;
      break;
    case platform::KeyEventType::kFlagsChanged: {
      const std::uint32_t flags = event.modifierFlags;
      if ((flags & (own.deviceBit | other.deviceBit)) != 0) {
        result.pressed = (flags & own.deviceBit) != 0;
      } else if ((flags & own.familyFlag) != 0) {
        result.pressed = true;
      } else if ((held_ & (1u << partner)) != 0) {
        held_ &= ~(1u << partner);
        result.otherSide = other.virtualKey;
      }
      break;
    }
  }
  const std::uint32_t bit = 1u << *side;
  const bool wasHeld = (held_ & bit) != 0;
  held_ = result.pressed ? (held_ | bit) : (held_ & ~bit);
  result.changed = wasHeld != result.pressed;
  return result;
}

}  // namespace tolvane::frontend
