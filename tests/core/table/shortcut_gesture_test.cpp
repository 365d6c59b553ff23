/*
 * Covers key gestures from configuration text to action. Gestures are parsed, written back,
 * matched against pressed keys and checked against reserved combinations; LoadActionBindings
 * applies those steps to configuration pairs, and ActionShortcuts turns key presses and releases
 * into results using the bindings. The detector keeps state between calls, so the order of presses
 * and releases in its test matters.
 */
#include "core/table/output/shortcut_gesture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/table/keys/virtual_keys.h"
#include "core/table/settings/action_shortcuts.h"
#include "core/table/settings/config_defaults.h"

namespace tolvane::core {
namespace {

// The flags follow the field order control, alt, shift, which differs from the argument order of
// Matches and KeyDown.
ShortcutGesture Gesture(std::int32_t key, bool control, bool alt, bool shift) {
  return ShortcutGesture{key, control, alt, shift};
}

TEST(ShortcutGestureTest, NameTable) {
  const auto names = ShortcutGestureNames();
  // The fixed positions pin the table's blocks: ten digits from 26, 26 letters from 36 and 24
  // function keys from 62, which makes 86 names in total. The size is asserted first because the
  // lines below index the table.
  ASSERT_EQ(names.size(), 86u);
  EXPECT_EQ(names.front().name, u"VK_BACK");
  EXPECT_EQ(names[26].name, u"VK_0");
  EXPECT_EQ(names[36].name, u"VK_A");
  EXPECT_EQ(names[62].name, u"VK_F1");
  EXPECT_EQ(names.back().name, u"VK_F24");
  EXPECT_EQ(names.back().virtualKey, 135);
  std::set<std::u16string_view> unique;
  for (const auto& entry : names)
    unique.insert(entry.name);
  // The set drops repeated names, so equal sizes mean that no name occurs twice.
  EXPECT_EQ(unique.size(), names.size());
}

TEST(ShortcutGestureTest, Parse) {
  struct Case {
    std::u16string_view text;
    std::optional<ShortcutGesture> expected;
  };
  // Case, blanks around the parts and the order of the parts do not matter, and 0x4a is key 74. A
  // gesture needs Control or Alt, since Shift alone is refused, and exactly one key from 1 to 0xFF
  // that is not itself a modifier. Naming a modifier twice, even as Ctrl and Control, is refused
  // too.
  const Case cases[] = {
      {u"Ctrl+VK_J", Gesture(74, true, false, false)},
      {u" ctrl + 0x4a ", Gesture(74, true, false, false)},
      {u"Ctrl+0x 4A ", Gesture(74, true, false, false)},
      {u"shift+ctrl+vk_a", Gesture(65, true, false, true)},
      {u"VK_A+Control", Gesture(65, true, false, false)},
      {u"Alt+VK_OEM_5", Gesture(220, false, true, false)},
      {u"ctrl+vk_oem_plus", Gesture(187, true, false, false)},
      {u"Ctrl+VK_F24", Gesture(135, true, false, false)},
      {u"Ctrl+0x14", Gesture(20, true, false, false)},  // Caps Lock is a key like others
      {u"Ctrl+0xFF", Gesture(255, true, false, false)},
      {u"Shift+VK_A", std::nullopt},
      {u"Ctrl+Win+VK_A", std::nullopt},
      {u"Ctrl+Ctrl+VK_A", std::nullopt},
      {u"Ctrl+Control+VK_A", std::nullopt},
      {u"Ctrl+VK_A+VK_B", std::nullopt},
      {u"Ctrl+0x100", std::nullopt},
      {u"Ctrl+0x", std::nullopt},
      {u"Ctrl+0x4G", std::nullopt},
      {u"Ctrl+0x0", std::nullopt},
      {u"Ctrl+0x10", std::nullopt},  // Shift as the key
      {u"Ctrl+0xA2", std::nullopt},  // left Control as the key
      {u"Ctrl+VK_SHIFT", std::nullopt},
      {u"Ctrl++VK_A", std::nullopt},
      {u"Ctrl+", std::nullopt},
      {u"Ctrl", std::nullopt},
      {u"", std::nullopt},
  };
  for (const Case& c : cases) {
    // The index comes from the element's address, which works because c is a reference into the
    // array and not a copy.
    EXPECT_EQ(ShortcutGesture::Parse(c.text), c.expected) << "case " << (&c - cases);
  }
}

TEST(ShortcutGestureTest, ConfigStringRoundTrips) {
  struct Case {
    ShortcutGesture gesture;
    std::u16string_view text;
  };
  // Modifiers are written in the order Ctrl, Alt, Shift. A key without a name in the table, such
  // as 0x5D, is written as hexadecimal.
  const Case cases[] = {
      {Gesture(0x5D, true, false, false), u"Ctrl+0x5D"},
      {Gesture(9, false, true, true), u"Alt+Shift+VK_TAB"},
      {Gesture(65, true, false, true), u"Ctrl+Shift+VK_A"},
      {Gesture(187, true, true, true), u"Ctrl+Alt+Shift+VK_OEM_PLUS"},
      {Gesture(0xE5, false, true, false), u"Alt+0xE5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.gesture.ConfigString(), c.text);
    EXPECT_EQ(ShortcutGesture::Parse(c.text), c.gesture);
  }
}

TEST(ShortcutGestureTest, MatchesTakesShiftFirst) {
  // The arguments after the key are shift, control and alt, then a flag the gesture has no field
  // for; when that flag is set, the match fails although all else agrees. Modifiers must agree
  // exactly, so an extra Alt fails just as a missing Shift does.
  const ShortcutGesture gesture = Gesture(77, true, false, true);
  EXPECT_TRUE(gesture.Matches(77, true, true, false, false));
  EXPECT_FALSE(gesture.Matches(77, true, true, false, true));
  EXPECT_FALSE(gesture.Matches(77, false, true, false, false));
  EXPECT_FALSE(gesture.Matches(77, true, true, true, false));
  EXPECT_FALSE(gesture.Matches(78, true, true, false, false));
}

TEST(ShortcutGestureTest, ReservedConflicts) {
  struct Case {
    ShortcutGesture gesture;
    bool ctrlSpace, altBackslash;
    std::int32_t expected;
  };
  // The two flags switch the Ctrl+Space and Alt+backslash reservations, while digits are reserved
  // regardless of them. Ctrl with 1 (49) or 9 (57) conflicts, also with Shift added, but Alt with
  // a digit conflicts only without Shift. Ctrl and Alt together are free, and so is 0 (48).
  const Case cases[] = {
      {Gesture(32, true, false, false), true, true, kCtrlSpaceConflict},
      {Gesture(32, true, false, false), false, true, kNoShortcutConflict},
      {Gesture(32, true, false, true), true, true, kNoShortcutConflict},
      {Gesture(220, false, true, false), true, true, kAltBackslashConflict},
      {Gesture(220, false, true, false), true, false, kNoShortcutConflict},
      {Gesture(49, true, false, false), true, true, kCtrlDigitConflict},
      {Gesture(57, true, false, true), false, false, kCtrlDigitConflict},
      {Gesture(49, true, true, false), true, true, kNoShortcutConflict},
      {Gesture(49, false, true, false), true, true, kAltDigitConflict},
      {Gesture(49, false, true, true), true, true, kNoShortcutConflict},
      {Gesture(48, true, false, false), true, true, kNoShortcutConflict},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReservedShortcutConflict(c.gesture, c.ctrlSpace, c.altBackslash), c.expected)
        << "case " << (&c - cases);
  }
}

TEST(ActionBindingsTest, Load) {
  const ShortcutGesture ctrlEquals = Gesture(187, true, false, false);
  const ShortcutGesture ctrlM = Gesture(77, true, false, false);
  struct Case {
    const char* name;
    ConfigPairs pairs;
    std::optional<ShortcutGesture> addWord, recent;
  };
  // Without pairs, adding a word is on with Ctrl+= and the recent switch is off. A gesture that
  // cannot be parsed falls back to the default, but one that parses and is reserved leaves the
  // action with no shortcut. When both actions end up with the same gesture, as with Ctrl+M here,
  // both lose it.
  const Case cases[] = {
      {"no pairs", {}, ctrlEquals, std::nullopt},
      {"recent enabled", {{u"Ctrl+m切换最近码表", u"是"}}, ctrlEquals, ctrlM},
      {"add word off", {{u"Ctrl+等号手动加词", u"否"}}, std::nullopt, std::nullopt},
      {"unreadable gesture falls back",
       {{u"手动加词快捷键", u"Shift+VK_A"}},
       ctrlEquals,
       std::nullopt},
      {"first pair wins",
       {{u"手动加词快捷键", u"Ctrl+VK_K"}, {u"手动加词快捷键", u"Ctrl+VK_L"}},
       Gesture(75, true, false, false),
       std::nullopt},
      {"reserved digit", {{u"手动加词快捷键", u"Ctrl+VK_1"}}, std::nullopt, std::nullopt},
      {"reserved digit with shift",
       {{u"手动加词快捷键", u"Ctrl+Shift+VK_1"}},
       std::nullopt,
       std::nullopt},
      {"ctrl alt digit stays",
       {{u"手动加词快捷键", u"Ctrl+Alt+VK_1"}},
       Gesture(49, true, true, false),
       std::nullopt},
      {"alt digit", {{u"手动加词快捷键", u"Alt+VK_1"}}, std::nullopt, std::nullopt},
      {"alt shift digit stays",
       {{u"手动加词快捷键", u"Alt+Shift+VK_1"}},
       Gesture(49, false, true, true),
       std::nullopt},
      {"ctrl space free when not reserved",
       {{u"手动加词快捷键", u"Ctrl+VK_SPACE"}, {u"Ctrl+空格切换中英文", u"否"}},
       Gesture(32, true, false, false),
       std::nullopt},
      {"ctrl space reserved", {{u"手动加词快捷键", u"Ctrl+VK_SPACE"}}, std::nullopt, std::nullopt},
      {"alt backslash reserved",
       {{u"切换最近码表快捷键", u"Alt+VK_OEM_5"}, {u"Ctrl+m切换最近码表", u"是"}},
       ctrlEquals,
       std::nullopt},
      {"equal gestures clear both",
       {{u"手动加词快捷键", u"Ctrl+VK_M"}, {u"Ctrl+m切换最近码表", u"是"}},
       std::nullopt,
       std::nullopt},
  };
  for (const Case& c : cases) {
    const ActionBindings bindings = LoadActionBindings(c.pairs);
    EXPECT_EQ(bindings.addWord, c.addWord) << c.name;
    EXPECT_EQ(bindings.recent, c.recent) << c.name;
  }
}

// The shipped defaults turn both actions off, unlike an empty list of pairs, which leaves adding a
// word on.
TEST(ActionBindingsTest, DefaultConfigurationEnablesNeither) {
  ConfigPairs pairs;
  for (const auto& [key, value] : ConfigDefaults)
    pairs.emplace_back(key, value);
  const ActionBindings bindings = LoadActionBindings(pairs);
  EXPECT_FALSE(bindings.addWord);
  EXPECT_FALSE(bindings.recent);
}

TEST(ActionShortcutsTest, HeldKeysAndLatchedRecentSwitch) {
  const std::optional<ShortcutGesture> addWord = Gesture(187, true, false, false);
  const std::optional<ShortcutGesture> recent = Gesture(77, true, false, false);
  int switches = 0;
  // Captured by reference, so changing it later alters what the callback answers.
  bool allowSwitch = true;
  const std::function<bool()> switchRecent = [&] {
    ++switches;
    return allowSwitch;
  };
  ActionShortcuts detector;
  const auto down = [&](std::int32_t key, bool control = true, bool win = false) {
    return detector.KeyDown(key, false, control, false, win, addWord, recent, switchRecent);
  };

  // The first press switches and latches; the repeat reports the latch without calling the
  // callback again.
  EXPECT_EQ(down(77), kRecentSchemaSwitched);
  EXPECT_EQ(down(77), kRecentSchemaLatched);
  EXPECT_EQ(down(187), kRecentSchemaLatched);  // any shortcut while latched
  // Letting go of the letter does not end the latch; the next press still reports it.
  detector.ReleaseKey('M');
  detector.ReleaseModifiers(17, false, true, false, false);  // Control still held: stays latched
  EXPECT_EQ(down(77), kRecentSchemaLatched);
  // Now Control (17) is reported as up, which ends the latch and lets the next press switch again.
  detector.ReleaseModifiers(17, false, false, false, false);
  EXPECT_EQ(down(77), kRecentSchemaSwitched);
  // Five presses so far, but only the first and the last reached the callback.
  EXPECT_EQ(switches, 2);

  // A fresh detector, so that no latch from the presses above hides the results for adding a word.
  ActionShortcuts adding;
  EXPECT_EQ(adding.KeyDown(core::kVirtualKeyEquals, false, true, false, false, addWord, recent,
                           switchRecent),
            kAddWordShortcut);
  EXPECT_EQ(adding.KeyDown(core::kVirtualKeyEquals, false, true, false, false, addWord, recent,
                           switchRecent),
            kAddWordRepeated);
  // Releasing the key is enough to let it fire again; Control may stay down.
  adding.ReleaseKey(core::kVirtualKeyEquals);
  EXPECT_EQ(adding.KeyDown(core::kVirtualKeyEquals, false, true, false, false, addWord, recent,
                           switchRecent),
            kAddWordShortcut);
  // The key is still held from the last press, yet a set Windows flag yields no shortcut rather
  // than a repeat.
  EXPECT_EQ(adding.KeyDown(core::kVirtualKeyEquals, false, true, false, true, addWord, recent,
                           switchRecent),
            kNoActionShortcut);
  EXPECT_EQ(adding.KeyDown(core::kVirtualKeyEquals, false, false, false, false, addWord, recent,
                           switchRecent),
            kNoActionShortcut);

  // A refused switch fires nothing and latches nothing.
  ActionShortcuts refused;
  allowSwitch = false;
  EXPECT_EQ(refused.KeyDown('M', false, true, false, false, addWord, recent, switchRecent),
            kNoActionShortcut);
  EXPECT_FALSE(refused.recentLatched);
  EXPECT_EQ(refused.heldKey, 0);
  // Calling an empty std::function would throw std::bad_function_call, which is not a
  // std::logic_error, so the detector has to check the callback itself.
  EXPECT_THROW(refused.KeyDown('M', false, true, false, false, addWord, recent, nullptr),
               std::logic_error);
}

}  // namespace
}  // namespace tolvane::core
