/*
 * Passes key codes to the platform's key symbol lookups, returning the results as int, and
 * translates modifier flags one by one into Rime's mask.
 */
#include "frontend/rime_session/rime_key_codes.h"

#include "platform/key_event.h"
#include "platform/key_translation.h"

namespace tolvane::frontend {

int TLRimeFunctionKey(std::uint16_t keyCode, char16_t character) {
  return static_cast<int>(platform::KeySymOfFunctionKey(keyCode, character));
}

int TLRimeKeypadKey(std::uint16_t keyCode) {
  return static_cast<int>(platform::KeySymOfKeypadKey(keyCode));
}

int TLRimeNamedKey(std::uint16_t keyCode) {
  return static_cast<int>(platform::KeySymOfNamedKey(keyCode));
}

// Flags without a branch here, such as Command, add nothing to the mask. Shift with Option gives 1
// | 8 = 9.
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
