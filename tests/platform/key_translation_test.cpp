/*
 * Hand-built desktop key events go through KeyTranslator, and the Mac-style events that come out
 * are checked for type, key code, characters and modifier flags. The table tests take a new
 * translator for each row, so that one row's pressed keys cannot affect the next. The sequence
 * tests pass several events through one translator, because auto-repeat and the left or right side
 * of a modifier depend on the events before. An empty result means that the key gives no event.
 */
#include "platform/key_translation.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/key_codes.h"
#include "platform/key_symbols.h"

namespace tolvane::platform {
namespace {

// These are evdev key numbers, the numbering that MacKeyCodeForEvdev takes, not X11 keycodes,
// which are 8 higher.
constexpr std::uint32_t kLeftShift = 42, kRightShift = 54, kCapsLock = 58, kLetterA = 30,
                        kLeftControl = 29, kLeftMeta = 125;

// The state is the modifier mask from before the key acts, so pressing Shift alone passes 0. A
// unicode of 0 stands for a key that gives no character.
DesktopKeyEvent press(std::uint32_t keycode, std::uint32_t keysym, std::uint32_t state,
                      char32_t unicode = 0) {
  return {keysym, keycode, state, false, unicode};
}
DesktopKeyEvent release(std::uint32_t keycode, std::uint32_t keysym, std::uint32_t state,
                        char32_t unicode = 0) {
  // A release shows twice in the event, as the mask bit and as the flag. The helper sets both, so
  // a caller passes just the modifiers.
  return {keysym, keycode, state | kDesktopReleaseMask, true, unicode};
}

TEST(KeyTranslation, KeysMapToMacKeyCodesAndCharacters) {
  struct Case {
    const char* name;
    DesktopKeyEvent event;
    std::uint16_t keyCode;
    std::u16string characters;
    std::u16string ignoringModifiers;
    std::uint32_t flags;
  };
  // Control turns the letter into its control character, 'a' (0x61) into 0x01, while the text
  // ignoring modifiers stays "a". Backspace comes in as 8 and leaves as 0x7F, and keypad Enter
  // comes in as a carriage return and leaves as 0x03. Function keys count up from F1 at U+F704, so
  // F13 is 12 further, at U+F710.
  const std::vector<Case> cases = {
      {"letter", press(kLetterA, 'a', 0, U'a'), kKeyCodeA, u"a", u"a", 0},
      {"shifted digit", press(3, '@', kDesktopShiftMask, U'@'), kKeyCode2, u"@", u"@",
       kModifierShift},
      {"control letter", press(kLetterA, 'a', kDesktopControlMask, U'a'), kKeyCodeA, u"\x01", u"a",
       kModifierControl},
      {"super is command", press(46, 'c', kDesktopMod4Mask, U'c'), kKeyCodeC, u"c", u"c",
       kModifierCommand},
      {"space", press(57, ' ', 0, U' '), kKeyCodeSpace, u" ", u" ", 0},
      {"return", press(28, kKeySymReturn, 0, U'\r'), kKeyCodeReturn, u"\r", u"\r", 0},
      {"keypad enter", press(96, kKeySymKeypadEnter, 0, U'\r'), kKeyCodeKeypadEnter, u"\x03",
       u"\x03", kModifierNumericPad},
      {"keypad five", press(76, kKeySymKeypad5, 0, U'5'), kKeyCodeKeypad5, u"5", u"5",
       kModifierNumericPad},
      {"backspace", press(14, kKeySymBackSpace, 0, 8), kKeyCodeDelete, u"\x7f", u"\x7f", 0},
      {"escape", press(1, kKeySymEscape, 0, 27), kKeyCodeEscape, u"\x1b", u"\x1b", 0},
      {"up arrow", press(103, kKeySymUp, 0), kKeyCodeUpArrow, u"\uF700", u"\uF700",
       kModifierNumericPad | kModifierFunction},
      {"F1", press(59, kKeySymF1, 0), kKeyCodeF1, u"\uF704", u"\uF704", kModifierFunction},
      {"F13", press(183, FunctionKeySym(13), 0), kKeyCodeF13, u"\uF710", u"\uF710",
       kModifierFunction},
      {"page down", press(109, kKeySymPageDown, 0), kKeyCodePageDown, u"\uF72D", u"\uF72D",
       kModifierFunction},
      {"forward delete", press(111, kKeySymDelete, 0), kKeyCodeForwardDelete, u"\uF728", u"\uF728",
       kModifierFunction},
      {"caps lock held in state", press(kLetterA, 'A', kDesktopLockMask, U'A'), kKeyCodeA, u"A",
       u"A", kModifierCapsLock},
      {"astral character", press(kLetterA, 0x0101F600, 0, U'\U0001F600'), kKeyCodeA, u"\U0001F600",
       u"\U0001F600", 0},
  };
  for (const Case& c : cases) {
    // Several rows press the same letter key and none releases it, so a shared translator would
    // mark the later ones as repeats.
    KeyTranslator translator;
    const auto event = translator.translate(c.event);
    // Stops the test here on an empty result, as the lines below dereference it.
    ASSERT_TRUE(event) << c.name;
    EXPECT_EQ(event->type, KeyEventType::kKeyDown) << c.name;
    EXPECT_EQ(event->keyCode, c.keyCode) << c.name;
    EXPECT_EQ(event->characters, c.characters) << c.name;
    EXPECT_EQ(event->charactersIgnoringModifiers, c.ignoringModifiers) << c.name;
    EXPECT_EQ(event->modifierFlags, c.flags) << c.name;
    EXPECT_FALSE(event->isRepeat) << c.name;
  }
}

// Options of the keyboard layout move meanings to other keys; each key is read by its keysym.
TEST(KeyTranslation, RemappedKeysAreReadByWhatTheyMean) {
  constexpr std::uint32_t kEscapeKey = 1, kMenuKey = 127, kApostrophe = 40, kLetterS = 31;
  struct Case {
    const char* name;
    DesktopKeyEvent event;
    std::optional<KeyEventType> type;  // nullopt: no event
    std::uint16_t keyCode;
    std::u16string characters;
    std::uint32_t flags;
  };
  // A keysym with a fixed meaning decides the key code wherever the key sits: key 58 with the
  // Escape keysym is Escape. A letter keeps the code of its place instead, so 'o' on key 31 still
  // gives kKeyCodeS. Where the place is no character key, as with 'a' on the Escape key, the code
  // is 0xFFFF. The Caps Lock flag is the opposite of the lock bit in the state: 0 turns it on, a
  // set bit turns it off.
  const std::vector<Case> cases = {
      {"caps:swapescape, the Caps Lock key", press(kCapsLock, kKeySymEscape, 0, 27),
       KeyEventType::kKeyDown, kKeyCodeEscape, u"\x1b", 0},
      {"caps:swapescape, the Escape key", press(kEscapeKey, kKeySymCapsLock, 0),
       KeyEventType::kFlagsChanged, kKeyCodeCapsLock, u"", kModifierCapsLock},
      {"caps:swapescape, Escape key turning the lock off",
       press(kEscapeKey, kKeySymCapsLock, kDesktopLockMask), KeyEventType::kFlagsChanged,
       kKeyCodeCapsLock, u"", 0},
      {"caps:backspace", press(kCapsLock, kKeySymBackSpace, 0, 8), KeyEventType::kKeyDown,
       kKeyCodeDelete, u"\x7f", 0},
      {"ctrl:nocaps", press(kCapsLock, kKeySymControlL, 0), KeyEventType::kFlagsChanged,
       kKeyCodeControl, u"", kModifierControl | kDeviceLeftControl},
      {"Return on the menu key", press(kMenuKey, kKeySymReturn, 0, U'\r'), KeyEventType::kKeyDown,
       kKeyCodeReturn, u"\r", 0},
      {"a letter where Escape sits", press(kEscapeKey, 'a', 0, U'a'), KeyEventType::kKeyDown,
       0xFFFF, u"a", 0},
      {"another layout's letter keeps its place", press(kLetterS, 'o', 0, U'o'),
       KeyEventType::kKeyDown, kKeyCodeS, u"o", 0},
      {"dead key where a character key sits", press(kApostrophe, 0xfe51, 0), KeyEventType::kKeyDown,
       kKeyCodeQuote, u"", 0},
      {"F22 without a key code", press(192, FunctionKeySym(22), 0), KeyEventType::kKeyDown, 0xFFFF,
       u"\uF719", kModifierFunction},
      {"Compose on the Caps Lock key", press(kCapsLock, 0xff20, 0), std::nullopt, 0, u"", 0},
      {"level three on the right Alt key", press(100, 0xfe03, 0), std::nullopt, 0, u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyTranslator translator;
    const auto event = translator.translate(c.event);
    // Whether there is an event is compared first. Rows that expect none end there, so their key
    // code, characters and flags are just fillers.
    ASSERT_EQ(event.has_value(), c.type.has_value());
    if (!event)
      continue;
    EXPECT_EQ(event->type, *c.type);
    EXPECT_EQ(event->keyCode, c.keyCode);
    EXPECT_EQ(event->characters, c.characters);
    EXPECT_EQ(event->modifierFlags, c.flags);
  }
}

// The events carry no repeat mark of their own. A second press of a key with no release in between
// is the repeat, and a release or reset() makes the next press a first one again.
TEST(KeyTranslation, AutoRepeatIsDerivedFromKeysStillDown) {
  KeyTranslator translator;
  EXPECT_FALSE(translator.translate(press(kLetterA, 'a', 0, U'a'))->isRepeat);
  EXPECT_TRUE(translator.translate(press(kLetterA, 'a', 0, U'a'))->isRepeat);
  const auto up = translator.translate(release(kLetterA, 'a', 0, U'a'));
  EXPECT_EQ(up->type, KeyEventType::kKeyUp);
  EXPECT_FALSE(up->isRepeat);
  EXPECT_FALSE(translator.translate(press(kLetterA, 'a', 0, U'a'))->isRepeat);
  // A key-up lost with the focus must not turn the next press into a repeat.
  translator.reset();
  EXPECT_FALSE(translator.translate(press(kLetterA, 'a', 0, U'a'))->isRepeat);
}

// The expected flags are the reported state with the event's own change applied. Pressing the
// right Shift while the state already holds Shift adds the right side bit to the left one.
// Releasing the left Shift then keeps the Shift flag, because the right one is still down, though
// the state looks the same in both events.
TEST(KeyTranslation, ModifierKeysCarryTheStateAfterTheEvent) {
  struct Step {
    DesktopKeyEvent event;
    std::optional<std::uint32_t> flags;  // nullopt: no event
  };
  // X11 reports the state before each event; the flags must read as after it.
  const std::vector<Step> steps = {
      {press(kLeftShift, kKeySymShiftL, 0), kModifierShift | kDeviceLeftShift},
      {press(kLeftShift, kKeySymShiftL, kDesktopShiftMask), std::nullopt},  // auto-repeat
      {press(kRightShift, kKeySymShiftR, kDesktopShiftMask),
       kModifierShift | kDeviceLeftShift | kDeviceRightShift},
      {release(kLeftShift, kKeySymShiftL, kDesktopShiftMask), kModifierShift | kDeviceRightShift},
      {release(kRightShift, kKeySymShiftR, kDesktopShiftMask), 0},
      {press(kLeftControl, kKeySymControlL, 0), kModifierControl | kDeviceLeftControl},
      {release(kLeftControl, kKeySymControlL, kDesktopControlMask), 0},
      {press(kLeftMeta, kKeySymSuperL, 0), kModifierCommand | kDeviceLeftCommand},
      {release(kLeftMeta, kKeySymSuperL, kDesktopMod4Mask), 0},
      {press(kCapsLock, kKeySymCapsLock, 0), kModifierCapsLock},
      {release(kCapsLock, kKeySymCapsLock, kDesktopLockMask), std::nullopt},
      {press(kCapsLock, kKeySymCapsLock, kDesktopLockMask), 0},
  };
  // One translator serves the whole list, since the state names no side: the left bit expected in
  // the third step is known just from the first.
  KeyTranslator translator;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const auto event = translator.translate(steps[i].event);
    // No event is right where the flags stay as they were: a repeated Shift press, or the release
    // of Caps Lock, whose lock changes on the press.
    ASSERT_EQ(event.has_value(), steps[i].flags.has_value()) << "step " << i;
    if (!event)
      continue;
    EXPECT_EQ(event->type, KeyEventType::kFlagsChanged) << "step " << i;
    EXPECT_EQ(event->modifierFlags, *steps[i].flags) << "step " << i;
  }
}

TEST(KeyTranslation, SideBitsForgetAModifierReleasedElsewhere) {
  KeyTranslator translator;
  translator.translate(press(kLeftShift, kKeySymShiftL, 0));
  // The Shift key-up went to another window: the state no longer holds Shift.
  const auto event = translator.translate(press(kLetterA, 'a', 0, U'a'));
  // The state wins over the remembered press: it reads 0, so both the Shift flag and the left side
  // bit must go.
  EXPECT_EQ(event->modifierFlags, 0u);
  // Shift held from before focus came in: the family is known, the side is not.
  KeyTranslator fresh;
  // This translator never saw a Shift press, so it reports the Shift flag from the state and adds
  // no side bit.
  EXPECT_EQ(fresh.translate(press(kLetterA, 'A', kDesktopShiftMask, U'A'))->modifierFlags,
            kModifierShift);
}

TEST(KeyTranslation, KeysWithoutCodeOrCharacterAreNotEvents) {
  KeyTranslator translator;
  // Neither the key number nor the keysym leads to a key code or a character here, so there is
  // nothing to report.
  EXPECT_FALSE(translator.translate(press(240, 0x1008ff02, 0)));
  EXPECT_FALSE(MacKeyCodeForEvdev(0));
  EXPECT_EQ(MacKeyCodeForEvdev(kLeftShift), kKeyCodeShift);
  EXPECT_EQ(MacKeyCodeForEvdev(126), kKeyCodeRightCommand);  // right Super → right Command
}

}  // namespace
}  // namespace tolvane::platform
