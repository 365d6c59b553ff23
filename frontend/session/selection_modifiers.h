#pragma once

// Side-specific modifier keys and the other keys that may select a candidate, in the Windows
// virtual-key vocabulary of selection keys.

#include <cstdint>

#include "core/table/keys/virtual_keys.h"
#include "platform/key_event.h"

namespace tolvane::frontend {

// The selection-key vocabulary of a key that has no character of its own: function keys 112 to
// 135, keypad keys 96 to 111, navigation keys (33 to 40, 46). `character` is the event's single
// character ignoring modifiers, or 0 (function-key characters U+F704... count). 0 for any other
// key.
std::int32_t TLNativeSelectionVirtualKey(std::uint16_t keyCode, char16_t character);

// What one event did to a side-specific modifier key.
struct ModifierEvent {
  std::int32_t code = 0;  // the side's virtual key (160 to 165, 91, 92); 0 for any other key
  bool pressed = false;
  bool changed = false;  // the side's held state flipped
  // The other side of the family, when a release showed neither side held any more while that
  // side was marked held; 0 otherwise.
  std::int32_t otherSide = 0;
};

// Which side-specific modifier keys are held, followed through key and modifier-flags events.
class TLSelectionModifiers {
 public:
  ModifierEvent Observe(const platform::KeyEvent& event);
  void Clear() { held_ = 0; }
  std::uint32_t Held() const { return held_; }

 private:
  std::uint32_t held_ = 0;  // bit per side: LShift, RShift, LCtrl, RCtrl, LAlt, RAlt, LCmd, RCmd
};

}  // namespace tolvane::frontend
