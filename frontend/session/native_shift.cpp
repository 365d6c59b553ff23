/*
 * Follows the two Shift keys from press to release and reports a tap when a marked Shift goes up
 * unspoiled. Another key going down, or another modifier changing, while a Shift is marked held
 * sets chordUsed, which spoils the release.
 */
#include "frontend/session/native_shift.h"

#include "core/table/keys/virtual_keys.h"

namespace tolvane::frontend {
bool TLNativeShift::Observe(ShiftToggleState& state, const platform::KeyEvent& event,
                            const ModifierEvent& modifier, bool enabled) {
  if (!core::IsShiftVirtualKey(modifier.code)) {
    const bool pressing = event.type == platform::KeyEventType::kKeyDown ||
                          event.type == platform::KeyEventType::kFlagsChanged;
    if (pressing && (state.left || state.right)) {
      state.chordUsed = true;
    }
    return false;
  }
  if (!modifier.changed) {
    return false;
  }
  bool* side = modifier.code == core::kVirtualKeyLeftShift    ? &state.left
               : modifier.code == core::kVirtualKeyRightShift ? &state.right
                                                              : nullptr;
  if (modifier.pressed) {
    if (!state.left && !state.right) {
      state.chordUsed = false;
    }
    if (side) {
      *side = true;
    }
    return false;
  }
  // Read before the mark is cleared: a release whose press was not seen, as after Clear(), is no
  // tap.
  const bool wasMarked = side && *side;
  if (side) {
    *side = false;
  }
  constexpr std::uint32_t kOthers =
      platform::kModifierControl | platform::kModifierOption | platform::kModifierCommand;
  const bool tap = enabled && wasMarked && (event.modifierFlags & kOthers) == 0 &&
                   !state.chordUsed && !state.skipOnce;
  // Both marks last until no Shift is held, and are dropped only after `tap` has read them.
  if (!state.left && !state.right) {
    state.chordUsed = false;
    state.skipOnce = false;
  }
  return tap;
}

}  // namespace tolvane::frontend
