#include "frontend/rime_session/rime_key_codes.h"

#include <array>
#include <utility>

#include "platform/key_codes.h"
#include "platform/key_event.h"
#include "platform/key_symbols.h"

namespace tolvane::frontend {
namespace {

using namespace platform;

// The keypad keys with a symbol of their own, as the desktop names them.
constexpr std::array<std::pair<std::uint16_t, std::uint32_t>, 19> kKeypadKeys = {{
    {kKeyCodeKeypadDecimal, kKeySymKeypadDecimal},
    {kKeyCodeKeypadMultiply, kKeySymKeypadMultiply},
    {kKeyCodeKeypadPlus, kKeySymKeypadAdd},
    {kKeyCodeKeypadClear, kKeySymClear},
    {kKeyCodeKeypadDivide, kKeySymKeypadDivide},
    {kKeyCodeKeypadEnter, kKeySymKeypadEnter},
    {kKeyCodeKeypadMinus, kKeySymKeypadSubtract},
    {kKeyCodeKeypadEquals, kKeySymKeypadEqual},
    {kKeyCodeKeypad0, kKeySymKeypad0},
    {kKeyCodeKeypad1, kKeySymKeypad1},
    {kKeyCodeKeypad2, kKeySymKeypad2},
    {kKeyCodeKeypad3, kKeySymKeypad3},
    {kKeyCodeKeypad4, kKeySymKeypad4},
    {kKeyCodeKeypad5, kKeySymKeypad5},
    {kKeyCodeKeypad6, kKeySymKeypad6},
    {kKeyCodeKeypad7, kKeySymKeypad7},
    {kKeyCodeKeypad8, kKeySymKeypad8},
    {kKeyCodeKeypad9, kKeySymKeypad9},
    {kKeyCodeKeypadComma, kKeySymKeypadSeparator},
}};

constexpr std::array<std::pair<std::uint16_t, std::uint32_t>, 13> kNamedKeys = {{
    {kKeyCodeReturn, kKeySymReturn},
    {kKeyCodeTab, kKeySymTab},
    {kKeyCodeDelete, kKeySymBackSpace},
    {kKeyCodeEscape, kKeySymEscape},
    {kKeyCodeHome, kKeySymHome},
    {kKeyCodePageUp, kKeySymPageUp},
    {kKeyCodeForwardDelete, kKeySymDelete},
    {kKeyCodeEnd, kKeySymEnd},
    {kKeyCodePageDown, kKeySymPageDown},
    {kKeyCodeLeftArrow, kKeySymLeft},
    {kKeyCodeRightArrow, kKeySymRight},
    {kKeyCodeDownArrow, kKeySymDown},
    {kKeyCodeUpArrow, kKeySymUp},
}};

template <std::size_t N>
int Lookup(const std::array<std::pair<std::uint16_t, std::uint32_t>, N>& table,
           std::uint16_t keyCode) {
  for (const auto& [code, symbol] : table) {
    if (code == keyCode)
      return static_cast<int>(symbol);
  }
  return 0;
}

}  // namespace

int TLRimeFunctionKey(std::uint16_t keyCode, char16_t character) {
  if (const int number = platform::FunctionKeyNumber(keyCode))
    return static_cast<int>(platform::FunctionKeySym(number));
  if (character >= platform::kF1Character && character <= platform::kF24Character)
    return static_cast<int>(platform::FunctionKeySym(character - platform::kF1Character + 1));
  return 0;
}

int TLRimeKeypadKey(std::uint16_t keyCode) {
  return Lookup(kKeypadKeys, keyCode);
}

int TLRimeNamedKey(std::uint16_t keyCode) {
  return Lookup(kNamedKeys, keyCode);
}

int TLRimeModifierMask(std::uint32_t modifierFlags) {
  int mask = 0;
  if (modifierFlags & platform::kModifierShift)
    mask |= kRimeShiftMask;
  if (modifierFlags & platform::kModifierControl)
    mask |= kRimeControlMask;
  if (modifierFlags & platform::kModifierOption)
    mask |= kRimeAltMask;
  return mask;
}

}  // namespace tolvane::frontend
