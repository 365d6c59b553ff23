#include "frontend/session/native_shift.h"

namespace tolvane::frontend {
namespace {

bool isShift(std::int32_t code) {
  return code == kLeftShiftKey || code == kRightShiftKey || code == kShiftKey;
}

}  // namespace

bool TLNativeShift::Observe(ShiftToggleState& state, const platform::KeyEvent& event,
                            const ModifierEvent& modifier, bool enabled) {
  if (!isShift(modifier.code)) {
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
  bool* side = modifier.code == kLeftShiftKey    ? &state.left
               : modifier.code == kRightShiftKey ? &state.right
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
  const bool wasMarked = side && *side;
  if (side) {
    *side = false;
  }
  constexpr std::uint32_t kOthers =
      platform::kModifierControl | platform::kModifierOption | platform::kModifierCommand;
  const bool tap = enabled && wasMarked && (event.modifierFlags & kOthers) == 0 &&
                   !state.chordUsed && !state.skipOnce;
  if (!state.left && !state.right) {
    state.chordUsed = false;
    state.skipOnce = false;
  }
  return tap;
}

}  // namespace tolvane::frontend
