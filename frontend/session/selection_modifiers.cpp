/*
 * Translates platform keys into the virtual keys that may select a candidate, and tracks which of
 * eight modifier sides are down. The side table ties each key code to its virtual key and flag
 * bits, and its index is also the bit in held_. Observe compares each event with held_, so it must
 * see the events in order.
 */
#include "frontend/session/selection_modifiers.h"

#include <array>
#include <optional>

#include "catalog/settings/windows_key_map.h"
#include "platform/key_codes.h"

namespace tolvane::frontend {
namespace {

// One physical modifier key: deviceBit tells left from right in the event's flags, familyFlag only
// that some key of the pair is down.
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

}  // namespace

std::int32_t TLNativeSelectionVirtualKey(std::uint16_t keyCode, char16_t character) {
  const std::int32_t key = catalog::WindowsKeyOfMacKey(keyCode).value_or(0);
  if (key >= core::kVirtualKeyF1 && key <= core::kVirtualKeyF20) {
    return key;
  }
  // Function keys not found by key code are taken from their character: U+F704 is F1, so U+F718
  // gives 112 + 20 = 132, F21.
  if (character >= platform::kF1Character && character <= platform::kF24Character) {
    return core::kVirtualKeyF1 + (character - platform::kF1Character);
  }
  if (core::IsNumpadDigitVirtualKey(key) || core::IsNumpadOperatorVirtualKey(key) ||
      core::IsNavigationVirtualKey(key)) {
    return key;
  }
  return 0;
}

ModifierEvent TLSelectionModifiers::Observe(const platform::KeyEvent& event) {
  const std::optional<std::size_t> side = sideOf(event.keyCode);
  if (!side) {
    return {};
  }
  const Side& own = kSides[*side];
  // Flipping the lowest bit gives the other side of the pair: 2 and 3 are partners.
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
      // Device bits are exact, so they decide whenever the family shows one; with only the family
      // flag set, the event's own side is taken as pressed.
      if ((flags & (own.deviceBit | other.deviceBit)) != 0) {
        result.pressed = (flags & own.deviceBit) != 0;
      } else if ((flags & own.familyFlag) != 0) {
        result.pressed = true;
      } else if ((held_ & (1u << partner)) != 0) {
        // The flags show the whole family up while the partner is still marked. With held_ at 3
        // and a right Shift event without flags, bit 0 is cleared here and left Shift reported,
        // then bit 1 is cleared below.
        held_ &= ~(1u << partner);
        result.otherSide = other.virtualKey;
      }
      break;
    }
  }
  const std::uint32_t bit = 1u << *side;
  const bool wasHeld = (held_ & bit) != 0;
  held_ = result.pressed ? (held_ | bit) : (held_ & ~bit);
  // A repeated key down leaves held_ as it was and so reports no change.
  result.changed = wasHeld != result.pressed;
  return result;
}

}  // namespace tolvane::frontend
