// The Rime session's key handling: macOS key events to engine presses and releases, with the
// Caps Lock state and the modifier taps the desktop reports only as flag changes.

#include <array>

#include "frontend/rime_session/rime_key_codes.h"
#include "frontend/rime_session/rime_session.h"
#include "platform/key_codes.h"
#include "platform/key_symbols.h"
#include "platform/system_beep.h"
#include "rime/rime_bridge.h"

namespace tolvane::frontend {
namespace {

using platform::KeyEvent;
using platform::KeyEventType;

constexpr std::uint32_t kAllModifiers = 0x1F0000;
// Differs from kAllModifiers only in bit 0x20000, Shift's, so a Shift tap can test for the other
// modifiers.
constexpr std::uint32_t kModifiersButShift = 0x1D0000;

struct TapKey {
  std::uint16_t keyCode;
  int symbol;
  int mask;
  std::uint32_t flag;
};
// Left and right keys share mask and flag, so only the key code tells which of the two moved.
constexpr std::array<TapKey, 4> kTapKeys = {{
    {platform::kKeyCodeOption, platform::kKeySymAltL, kRimeAltMask, platform::kModifierOption},
    {platform::kKeyCodeRightOption, platform::kKeySymAltR, kRimeAltMask, platform::kModifierOption},
    {platform::kKeyCodeControl, platform::kKeySymControlL, kRimeControlMask,
     platform::kModifierControl},
    {platform::kKeyCodeRightControl, platform::kKeySymControlR, kRimeControlMask,
     platform::kModifierControl},
}};

const TapKey* FindTapKey(std::uint16_t keyCode) {
  for (const TapKey& key : kTapKeys) {
    if (key.keyCode == keyCode)
      return &key;
  }
  return nullptr;
}

bool Held(const KeyEvent& event, std::uint32_t flags) {
  return (event.modifierFlags & flags) != 0;
}

char16_t SingleCharacter(const std::u16string& text) {
  return text.size() == 1 ? text.front() : 0;
}

// The printable ASCII character a key sends, or 0: with Control, control characters turn back
// into the letter or symbol typed.
int CharacterCode(const KeyEvent& event) {
  const bool control = Held(event, platform::kModifierControl);
  const bool unmodified = control || Held(event, platform::kModifierOption);
  // Option can turn a letter into a symbol outside ASCII, which the range test at the end would
  // drop, so the text without modifiers is read for it as for Control.
  const std::u16string& text = unmodified ? event.charactersIgnoringModifiers : event.characters;
  if (text.size() != 1)
    return 0;
  int code = text.front();
  // Control+A can arrive as 1, and 1 | 0x60 is 97, 'a'; 27 | 0x40 is 91, '['. Code 31 is tested
  // apart because | 0x40 would make it '_', not '-'.
  if (control && code >= 1 && code <= 26)
    code |= 0x60;
  else if (control && code == 31)
    code = '-';
  else if (control && code >= 27 && code <= 30)
    code |= 0x40;
  return code >= 32 && code <= 126 ? code : 0;
}

}  // namespace

bool TolvaneRimeSession::handleEvent(const KeyEvent& event, platform::TextClient& client) {
  if (!active_ || !ownsClient(client))
    return false;
  TLSettingsInputScope scope;
  // Caps Lock is taken out first, so the tap tracking in handleFlagsChanged never sees its events.
  if (event.type == KeyEventType::kFlagsChanged && event.keyCode == platform::kKeyCodeCapsLock)
    return handleCapsLock(event);
  switch (event.type) {
    case KeyEventType::kKeyUp:
      return handleKeyUp(event);
    case KeyEventType::kFlagsChanged:
      return handleFlagsChanged(event);
    case KeyEventType::kKeyDown:
      return handleKeyDown(event);
  }
  return false;
}

bool TolvaneRimeSession::sendKey(int code, int mask) {
  const bool processed = rime::TLRimeApi()->process_key(rime_, code, mask);
  publish();
  return processed;
}

// Press and release go in back to back with one publish after both; the release carries only
// kRimeReleaseMask, not the key's own mask.
void TolvaneRimeSession::sendTap(int code, int mask) {
  rime::TLRimeApi()->process_key(rime_, code, mask);
  rime::TLRimeApi()->process_key(rime_, code, kRimeReleaseMask);
  publish();
}

bool TolvaneRimeSession::handleCapsLock(const KeyEvent& event) {
  const bool on = Held(event, platform::kModifierCapsLock);
  // A report of the state already known is dropped; one that arrives before any state is known
  // passes even if capsOn_ happens to match.
  if (capsKnown_ && capsOn_ == on)
    return false;
  capsKnown_ = true;
  capsOn_ = on;
  forgetKeysAndTaps();
  // The lock bit added here tells the state before the press: nothing when Caps Lock goes on,
  // kRimeLockMask when it goes off. With Command held the new state is recorded but not sent.
  if (!Held(event, platform::kModifierCommand) && ensureRimeSession())
    sendKey(platform::kKeySymCapsLock,
            (on ? 0 : kRimeLockMask) | TLRimeModifierMask(event.modifierFlags));
  return false;
}

bool TolvaneRimeSession::handleKeyUp(const KeyEvent& event) {
  // A release needs a recorded press and reuses its code: if Shift goes up before the letter, 'A'
  // is still released as 'A'. The entry is erased even when the release is then withheld.
  const auto pressed = pressedKeys_.find(event.keyCode);
  if (pressed == pressedKeys_.end())
    return false;
  const int code = pressed->second;
  pressedKeys_.erase(pressed);
  if (!engineUsable() || Held(event, platform::kModifierCommand | platform::kModifierCapsLock))
    return false;
  return sendKey(code, kRimeReleaseMask | TLRimeModifierMask(event.modifierFlags));
}

bool TolvaneRimeSession::handleFlagsChanged(const KeyEvent& event) {
  const ModifierEvent modifier = physicalModifiers_.Observe(event);
  if (modifier.code != 0 && !modifier.changed && modifier.otherSide == 0)
    return false;
  const double now = clock_();
  handleModifierTap(event, now);
  handleShiftTap(event, modifier, now);
  return false;
}

// A Control or Option key pressed and released alone, within the tap time, reaches the engine.
void TolvaneRimeSession::handleModifierTap(const KeyEvent& event, double now) {
  // modifierTapKey_ is -1 when a tap may start, -2 when a combination has spoiled it until the
  // modifiers are up, and otherwise the key code of the candidate.
  const bool anyHeld = Held(event, kAllModifiers);
  const TapKey* key = FindTapKey(event.keyCode);
  if (!key) {
    modifierTapKey_ = anyHeld ? -2 : -1;
    return;
  }
  // Pressing the second Option key leaves the flags equal to key->flag, but the state is no longer
  // -1, so it falls through to -2 and neither key counts as a tap.
  if ((event.modifierFlags & kAllModifiers) == key->flag && modifierTapKey_ == -1) {
    modifierTapKey_ = key->keyCode;
    modifierBegan_ = now;
  } else if (anyHeld) {
    modifierTapKey_ = -2;
  } else {
    // A clock that stepped back would give a negative, seemingly short duration, hence the test
    // against modifierBegan_.
    const bool tapped = modifierTapKey_ == key->keyCode && now >= modifierBegan_;
    modifierTapKey_ = -1;
    if (tapped && now - modifierBegan_ < kRimeTapSeconds && ensureRimeSession())
      sendTap(key->symbol, key->mask);
  }
}

// A Shift key pressed and released alone, within the tap time, reaches the engine; both Shift
// keys together, or Shift with another modifier, are no tap.
void TolvaneRimeSession::handleShiftTap(const KeyEvent& event, const ModifierEvent& modifier,
                                        double now) {
  const bool left = event.keyCode == platform::kKeyCodeShift;
  if (!left && event.keyCode != platform::kKeyCodeRightShift) {
    shiftTapKey_ = -1;
    if (!Held(event, platform::kModifierShift))
      shiftHeld_ = 0;
    return;
  }
  const std::uint32_t side = left ? 1 : 2;
  if (Held(event, platform::kModifierShift)) {
    // shiftHeld_ has bit 1 for left and 2 for right, so 3 ^ side is the other key. Left down,
    // right down, left up, right up gives 1, 3, 2, 0; the tap is dropped at 3, so the last release
    // sends nothing.
    const bool otherHeld = (shiftHeld_ & (3 ^ side)) != 0;
    shiftHeld_ = modifier.pressed ? shiftHeld_ | side : shiftHeld_ & ~side;
    if (otherHeld || Held(event, kModifiersButShift)) {
      shiftTapKey_ = -1;
    } else {
      shiftTapKey_ = event.keyCode;
      shiftBegan_ = now;
    }
    return;
  }
  const bool tapped = !Held(event, kModifiersButShift) && shiftHeld_ == side &&
                      shiftTapKey_ == event.keyCode && now >= shiftBegan_;
  shiftHeld_ = 0;
  shiftTapKey_ = -1;
  if (tapped && now - shiftBegan_ < kRimeTapSeconds && ensureRimeSession())
    sendTap(left ? platform::kKeySymShiftL : platform::kKeySymShiftR, kRimeShiftMask);
}

bool TolvaneRimeSession::handleKeyDown(const KeyEvent& event) {
  // Any key press ends a pending tap, so Shift+A or Control+C does not also send the modifier
  // alone.
  modifierTapKey_ = Held(event, kAllModifiers) ? -2 : -1;
  shiftTapKey_ = -1;
  if (Held(event, platform::kModifierCommand | platform::kModifierCapsLock))
    return false;
  const bool control = Held(event, platform::kModifierControl);
  const bool option = Held(event, platform::kModifierOption);
  const char16_t plain = SingleCharacter(event.charactersIgnoringModifiers);
  const bool switcherKey = event.keyCode == platform::kKeyCodeF4 ||
                           (control && !option && (plain == u'`' || plain == u'~'));
  // With no input pending and the switcher closed, Control and Option combinations are left
  // unhandled, except the keys that open the switcher.
  if (!switcherKey && (control || option) && raw_.empty() && !switcherActive_)
    return false;
  int code = TLRimeFunctionKey(event.keyCode, plain);
  // The first table that knows the key wins; CharacterCode comes last, so a keypad key found here
  // keeps its own symbol instead of the plain digit it types.
  if (!code)
    code = TLRimeKeypadKey(event.keyCode);
  if (!code)
    code = TLRimeNamedKey(event.keyCode);
  if (!code)
    code = CharacterCode(event);
  if (!code)
    return false;
  if (switcherKey && event.keyCode != platform::kKeyCodeF4)
    code = platform::kKeySymGrave;
  // Checked only once the key has a code, so unmapped keys cause no beep. Returning true keeps the
  // typed character out of the document.
  if (!ensureRimeSession()) {
    platform::SystemBeep();
    return true;
  }
  const int mask = TLRimeModifierMask(event.modifierFlags);
  const bool processed = rime::TLRimeApi()->process_key(rime_, code, mask);
  pressedKeys_[event.keyCode] = code;
  publish();
  return processed;
}

}  // namespace tolvane::frontend
