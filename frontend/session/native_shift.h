#pragma once

// The Shift tap that toggles Chinese/English: a Shift key pressed and released alone.

#include "frontend/session/selection_modifiers.h"
#include "platform/key_event.h"

namespace tolvane::frontend {

struct ShiftToggleState {
  bool left = false;       // left Shift held
  bool right = false;      // right Shift held
  bool chordUsed = false;  // Shift was used together with another key
  bool skipOnce = false;   // the held Shift selected a candidate: its release is no tap
  void Clear() { *this = ShiftToggleState(); }
};

struct TLNativeShift {
  ShiftToggleState state_;
  TLSelectionModifiers modifiers_;

  void Clear() {
    state_.Clear();
    modifiers_.Clear();
  }

  // Feeds one event, already observed as `modifier`; true when it completed a tap and
  // `enabled` allows taps. Control, Option and Command held at the release spoil the tap.
  static bool Observe(ShiftToggleState& state, const platform::KeyEvent& event,
                      const ModifierEvent& modifier, bool enabled);
};

}  // namespace tolvane::frontend
