#include "frontend/session/selection_modifiers.h"

#include <array>
#include <optional>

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
    {56, kLeftShiftKey, platform::kDeviceLeftShift, platform::kModifierShift},
    {60, kRightShiftKey, platform::kDeviceRightShift, platform::kModifierShift},
    {59, kLeftControlKey, platform::kDeviceLeftControl, platform::kModifierControl},
    {62, kRightControlKey, platform::kDeviceRightControl, platform::kModifierControl},
    {58, kLeftOptionKey, platform::kDeviceLeftOption, platform::kModifierOption},
    {61, kRightOptionKey, platform::kDeviceRightOption, platform::kModifierOption},
    {55, kLeftCommandKey, platform::kDeviceLeftCommand, platform::kModifierCommand},
    {54, kRightCommandKey, platform::kDeviceRightCommand, platform::kModifierCommand},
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
  constexpr std::array<std::uint16_t, 20> kCodes = {122, 120, 99,  118, 96,  97,  98, 100, 101, 109,
                                                    103, 111, 105, 107, 113, 106, 64, 79,  80,  90};
  for (std::size_t i = 0; i < kCodes.size(); ++i) {
    if (kCodes[i] == keyCode) {
      return 112 + static_cast<std::int32_t>(i);
    }
  }
  return 0;
}

std::int32_t keypadOrNavigationKey(std::uint16_t keyCode) {
  if (keyCode >= 82 && keyCode <= 89) {
    return 96 + (keyCode - 82);
  }
  switch (keyCode) {
    case 65:
      return 110;
    case 67:
      return 106;
    case 69:
      return 107;
    case 75:
      return 111;
    case 78:
      return 109;
    case 91:
      return 104;
    case 92:
      return 105;
    case 115:
      return 36;
    case 116:
      return 33;
    case 117:
      return 46;
    case 119:
      return 35;
    case 121:
      return 34;
    case 123:
      return 37;
    case 124:
      return 39;
    case 125:
      return 40;
    case 126:
      return 38;
    default:
      return 0;
  }
}

}  // namespace

std::int32_t TLNativeSelectionVirtualKey(std::uint16_t keyCode, char16_t character) {
  if (const std::int32_t key = functionKey(keyCode)) {
    return key;
  }
  if (character >= u'\uF704' && character <= u'\uF71B') {
    return 112 + (character - u'\uF704');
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
