#pragma once

// The action shortcuts' key matching and the held-key filter. A key whose key-down triggered an
// action is remembered until its key-up, so that its auto-repeats and its key-up never reach the
// session.

#include <bitset>
#include <cstdint>

#include "catalog/settings/settings_document.h"
#include "catalog/settings/shortcut_rules.h"
#include "platform/key_event.h"

namespace tolvane::frontend {

// Key indexes 0 to 127 are macOS key codes; F21 to F24 take 128 to 131.
inline constexpr std::uint16_t kShortcutKeyCount = catalog::kShortcutKeyF24 + 1;
inline constexpr std::uint16_t kNoShortcutKey = 0xFFFF;
// The modifiers a binding names: Shift, Control, Option and Command.
inline constexpr std::uint32_t kShortcutModifierMask = 0x1E0000;

// The shortcut key index of a key event: F21 to F24 (known by their function-key characters on
// a key that is not F1 to F20) give 128 to 131; otherwise the key code when it is at most 127;
// otherwise kNoShortcutKey.
std::uint16_t TLShortcutEventKey(const platform::KeyEvent& event);

// Whether `event` is a key-down that triggers `binding` ({"enabled", "code", "flags", "label"}):
// the binding is enabled, Caps Lock is off, the key index equals "code" and the held Shift,
// Control, Option and Command are exactly "flags".
bool TLShortcutMatches(const platform::KeyEvent& event, const catalog::SettingsDocument& binding);

// Keys whose key-down triggered an action shortcut and whose key-up has not been seen yet.
class ShortcutKeyLifecycle {
 public:
  // What the filter makes of a key event before shortcuts are matched.
  enum class Verdict {
    kPass,     // not a held key (or a fresh key-down of one, whose mark is now cleared)
    kConsume,  // an auto-repeat or the key-up of a held key
  };

  Verdict filter(const platform::KeyEvent& event);
  // Marks the key of `event` as held (keys without an index are not remembered).
  void hold(const platform::KeyEvent& event);
  void clear() { held_.reset(); }
  bool isHeld(std::uint16_t index) const { return index < kShortcutKeyCount && held_.test(index); }

 private:
  std::bitset<kShortcutKeyCount> held_;
};

}  // namespace tolvane::frontend
