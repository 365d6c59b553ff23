/*
 * Checks how a shortcut's key event is identified, matched against a binding and tracked while the
 * key is held. Key builds the events. The first two tests run independent rows through
 * TLShortcutEventKey and TLShortcutMatches, while the last drives one ShortcutKeyLifecycle through
 * a sequence, where the expected verdict depends on the marks left by earlier steps. Bindings and
 * held marks use a shortcut index, which can differ from the event's key code.
 */
#include "frontend/controller/shortcut_key_lifecycle.h"

#include <gtest/gtest.h>

#include "catalog/settings/shortcut_rules.h"
#include "platform/key_codes.h"

namespace tolvane::frontend {
namespace {

using platform::KeyEvent;
using platform::KeyEventType;

KeyEvent Key(std::uint16_t code, std::uint32_t flags = 0, std::u16string ignoring = u"",
             KeyEventType type = KeyEventType::kKeyDown, bool repeat = false) {
  KeyEvent event;
  event.type = type;
  event.keyCode = code;
  event.modifierFlags = flags;
  event.charactersIgnoringModifiers = std::move(ignoring);
  event.isRepeat = repeat;
  return event;
}

// Code 128 without a character has no index, although 128 is the index F21 gets from its
// character: a raw code must not pass for a late function key. The section key's code gives way to
// an F24 character, while the codes of F1 and F17 win over one.
TEST(ShortcutEventKey, GivesLateFunctionKeysTheirOwnIndexes) {
  struct Case {
    KeyEvent event;
    std::uint16_t index;
  };
  const Case cases[] = {
      {Key(platform::kKeyCodeJ, 0, u"j"), platform::kKeyCodeJ},
      {Key(platform::kKeyCodeLast), platform::kKeyCodeLast},
      {Key(128), kNoShortcutKey},
      {Key(0xB0, 0, u"\uF718"), catalog::kShortcutKeyF21},  // F21 on a code above 127
      {Key(platform::kKeyCodeSection, 0, u"\uF71B"), catalog::kShortcutKeyF24},  // F24
      {Key(platform::kKeyCodeF1, 0, u"\uF718"),
       platform::kKeyCodeF1},  // F1's code wins over an F21 character
      {Key(platform::kKeyCodeF17, 0, u"\uF71B"), platform::kKeyCodeF17},  // and so does F17's
      {Key(0x90, 0, u"\uF718\uF719"), kNoShortcutKey},                    // not a single character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event.keyCode);
    EXPECT_EQ(TLShortcutEventKey(c.event), c.index);
  }
}

TEST(ShortcutMatches, NeedsTheExactModifiersOfAnEnabledBinding) {
  // Code 38 is J's key code and 0x40000 is Control alone. In the rows below, 0x60000 adds Shift
  // (0x20000) and 0x50000 adds Caps Lock (0x10000), and either extra bit is enough to prevent a
  // match.
  const nlohmann::json control = {{"enabled", true}, {"code", 38}, {"flags", 0x40000}};
  const nlohmann::json disabled = {{"enabled", false}, {"code", 38}, {"flags", 0x40000}};
  // Code 129 is F22's index, not a key code: the event with code 0xB1 and F22's character matches
  // it, the event whose raw code is 129 does not.
  const nlohmann::json f22 = {{"enabled", true}, {"code", 129}, {"flags", 0x100000}};
  // The settings accept numbers equal to true and false as "enabled".
  const nlohmann::json one = {{"enabled", 1}, {"code", 38}, {"flags", 0x40000}};
  const nlohmann::json oneFloat = {{"enabled", 1.0}, {"code", 38}, {"flags", 0x40000}};
  const nlohmann::json zero = {{"enabled", 0}, {"code", 38}, {"flags", 0x40000}};
  const nlohmann::json two = {{"enabled", 2}, {"code", 38}, {"flags", 0x40000}};
  const nlohmann::json text = {{"enabled", "true"}, {"code", 38}, {"flags", 0x40000}};
  struct Case {
    const char* what;
    KeyEvent event;
    const nlohmann::json& binding;
    bool matches;
  };
  // Device bits are dropped before the comparison: 0x40000 | 0x1 | 0x800000 is 0x840001, which
  // still counts as plain Control.
  const Case cases[] = {
      {"Control+J", Key(platform::kKeyCodeJ, 0x40000), control, true},
      {"device bits are ignored", Key(platform::kKeyCodeJ, 0x40000 | 0x1 | 0x800000), control,
       true},
      {"Control+Shift+J", Key(platform::kKeyCodeJ, 0x60000), control, false},
      {"no modifier", Key(platform::kKeyCodeJ), control, false},
      {"Caps Lock on", Key(platform::kKeyCodeJ, 0x50000), control, false},
      {"key-up", Key(platform::kKeyCodeJ, 0x40000, u"", KeyEventType::kKeyUp), control, false},
      {"disabled", Key(platform::kKeyCodeJ, 0x40000), disabled, false},
      {"enabled 1", Key(platform::kKeyCodeJ, 0x40000), one, true},
      {"enabled 1.0", Key(platform::kKeyCodeJ, 0x40000), oneFloat, true},
      {"enabled 0", Key(platform::kKeyCodeJ, 0x40000), zero, false},
      {"enabled 2 is not true", Key(platform::kKeyCodeJ, 0x40000), two, false},
      {"enabled as text", Key(platform::kKeyCodeJ, 0x40000), text, false},
      {"another key", Key(platform::kKeyCodeK, 0x40000), control, false},
      {"Command+F22", Key(0xB1, 0x100000, u"\uF719"), f22, true},
      {"a code above 127 is no F22", Key(129, 0x100000), f22, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TLShortcutMatches(c.event, c.binding), c.matches);
  }
}

TEST(ShortcutKeyLifecycle, SwallowsRepeatsAndKeyUpOfAHeldKeyOnly) {
  using Verdict = ShortcutKeyLifecycle::Verdict;
  ShortcutKeyLifecycle keys;
  const KeyEvent down = Key(platform::kKeyCodeJ, 0x40000);
  const KeyEvent repeat = Key(platform::kKeyCodeJ, 0x40000, u"", KeyEventType::kKeyDown, true);
  // The key-up carries no modifiers, as when Control is let go before J. It must still be
  // consumed, so a held key is recognised by its key alone.
  const KeyEvent up = Key(platform::kKeyCodeJ, 0, u"", KeyEventType::kKeyUp);
  const KeyEvent other = Key(platform::kKeyCodeK, 0, u"", KeyEventType::kKeyUp);

  EXPECT_EQ(keys.filter(up), Verdict::kPass);  // never held
  keys.hold(down);
  EXPECT_EQ(keys.filter(repeat), Verdict::kConsume);
  EXPECT_EQ(keys.filter(other), Verdict::kPass);
  EXPECT_TRUE(keys.isHeld(38));
  // Consuming the key-up also ends the hold, so the same event passes the second time.
  EXPECT_EQ(keys.filter(up), Verdict::kConsume);
  EXPECT_FALSE(keys.isHeld(38));
  EXPECT_EQ(keys.filter(up), Verdict::kPass);

  // A fresh key-down of a key whose key-up was lost clears the mark and is matched again.
  keys.hold(down);
  EXPECT_EQ(keys.filter(down), Verdict::kPass);
  EXPECT_FALSE(keys.isHeld(38));

  // The mark is kept under the index, not the code: this event has code 0xB0 (176) but is found
  // under 128.
  keys.hold(Key(0xB0, 0, u"\uF718"));
  EXPECT_TRUE(keys.isHeld(128));
  keys.hold(Key(200));  // no index: nothing to remember
  keys.clear();
  EXPECT_FALSE(keys.isHeld(128));
}

}  // namespace
}  // namespace tolvane::frontend
