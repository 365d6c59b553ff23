/*
 * Turns made-up key presses into stored shortcuts and checks how those shortcuts are then edited.
 * The recording tests pass an event and the current binding to TLRecordShortcut, whose result
 * holds a new binding document, a refusal or a cancellation. The last two tests change sets of
 * bindings through SettingsDraft and ShortcutSheetDraft, which take their starting values from
 * TLDefaultShortcuts and judge a set as a whole after each group of edits.
 */
#include "settings_window/model/shortcut_recording.h"

#include <gtest/gtest.h>

#include "catalog/settings/shortcut_rules.h"
#include "platform/key_codes.h"
#include "settings_window/model/settings_draft.h"
#include "settings_window/model/shortcut_sheet.h"

namespace tolvane::settings_window {
namespace {

using catalog::kCommandFlag;
using catalog::kControlFlag;
using catalog::kOptionFlag;
using catalog::kShiftFlag;

// Both text fields get the same string, so a row gives the character as the modifiers leave it:
// Shift with the 1 key is passed as "!", not "1".
platform::KeyEvent Key(std::uint16_t code, std::u16string characters, std::uint64_t flags) {
  platform::KeyEvent event;
  event.keyCode = code;
  event.modifierFlags = static_cast<std::uint32_t>(flags);
  event.characters = characters;
  event.charactersIgnoringModifiers = characters;
  return event;
}

TEST(ShortcutRecording, CombinationsAreRecordedOrRefused) {
  // The digit rows show that the modifiers decide together: key 1 is refused with Ctrl or
  // Ctrl+Shift, yet recorded with Ctrl+Alt, Alt+Shift or Super. Keypad 3 is refused with Alt
  // alone, while keypad 5 passes with Ctrl+Alt. Shift alone, or no modifier, is not enough for a
  // letter.
  struct Case {
    platform::KeyEvent event;
    std::optional<std::string> label;  // nothing: refused
  } cases[] = {
      {Key(platform::kKeyCodeJ, u"j", kControlFlag | kShiftFlag), "Ctrl+Shift+J"},
      {Key(platform::kKeyCodeK, u"k", kOptionFlag | kCommandFlag), "Alt+Super+K"},
      {Key(platform::kKeyCode1, u"1", kControlFlag), std::nullopt},
      {Key(platform::kKeyCode1, u"!", kControlFlag | kShiftFlag), std::nullopt},
      {Key(platform::kKeyCodeKeypad3, u"3", kOptionFlag), std::nullopt},  // keypad 3
      {Key(platform::kKeyCode1, u"!", kOptionFlag | kShiftFlag), "Alt+Shift+!"},
      {Key(platform::kKeyCode1, u"1", kControlFlag | kOptionFlag), "Ctrl+Alt+1"},
      {Key(platform::kKeyCode1, u"1", kCommandFlag), "Super+1"},
      {Key(platform::kKeyCodeA, u"A", kShiftFlag), std::nullopt},
      {Key(platform::kKeyCodeA, u"a", 0), std::nullopt},
      {Key(platform::kKeyCodeSpace, u" ", kControlFlag), "Ctrl+Space"},
      {Key(platform::kKeyCodeKeypad5, u"5", kControlFlag | kOptionFlag), "Ctrl+Alt+小键盘 5"},
      {Key(platform::kKeyCodeReturn, u"\r", kControlFlag), "Ctrl+键 36"},
  };
  const catalog::SettingsDocument current = {{"enabled", true}};
  for (const auto& c : cases) {
    // A failure inside the loop names the key code; several rows share the 1 key, so the label in
    // the message tells those apart.
    SCOPED_TRACE(c.event.keyCode);
    const ShortcutRecording result = TLRecordShortcut(c.event, current);
    if (!c.label) {
      EXPECT_TRUE(std::holds_alternative<ShortcutRefused>(result));
      continue;
    }
    // Has to be fatal: std::get on another alternative would throw instead of reporting the row.
    ASSERT_TRUE(std::holds_alternative<catalog::SettingsDocument>(result));
    const auto& binding = std::get<catalog::SettingsDocument>(result);
    EXPECT_EQ(TLShortcutLabel(binding), *c.label);
    EXPECT_EQ(binding["code"], c.event.keyCode);
    EXPECT_EQ(binding["enabled"], true);
  }
}

// The flag may be stored as the number 1 instead of a boolean; recording a new key over such a
// binding must not switch it off.
TEST(ShortcutRecording, KeepsABindingEnabledByTheNumberOne) {
  const ShortcutRecording result = TLRecordShortcut(Key(platform::kKeyCodeJ, u"j", kControlFlag),
                                                    {{"enabled", 1}, {"code", 40}});
  ASSERT_TRUE(std::holds_alternative<catalog::SettingsDocument>(result));
  EXPECT_EQ(std::get<catalog::SettingsDocument>(result)["enabled"], true);
}

// Escape cancels even with Control held, where other keys would be recorded. For F22 the event
// carries code 0x7F (127), but the binding must hold 129, so the code comes from the character
// here.
TEST(ShortcutRecording, EscapeCancelsAndF22KeepsItsCode) {
  EXPECT_TRUE(std::holds_alternative<ShortcutCancelled>(
      TLRecordShortcut(Key(platform::kKeyCodeEscape, u"\x1b", kControlFlag), {})));
  // F22: a key beyond F20 known by its function-key character.
  const ShortcutRecording f22 = TLRecordShortcut(Key(0x7F, u"\uF719", kControlFlag), {});
  ASSERT_TRUE(std::holds_alternative<catalog::SettingsDocument>(f22));
  EXPECT_EQ(std::get<catalog::SettingsDocument>(f22)["code"], 129);
  EXPECT_EQ(std::get<catalog::SettingsDocument>(f22)["label"], "F22");
  EXPECT_EQ(TLShortcutLabel({{"label", "J"}}), "J");
}

TEST(ShortcutDraft, DisablingAndRestoringBindings) {
  SettingsDraft draft;
  draft.reset({{"shortcuts", catalog::TLDefaultShortcuts()}});
  draft.enableShortcut("charset", false);
  EXPECT_EQ(draft.binding("charset")["enabled"], false);
  // One switched-off binding counts as one change against the values given to reset.
  EXPECT_EQ(draft.changes().size(), 1u);
  draft.restoreShortcut("addWord");  // off by default, restored switched on
  EXPECT_EQ(draft.binding("addWord")["enabled"], true);
  EXPECT_EQ(draft.binding("addWord")["code"], 24);
  EXPECT_FALSE(ValidateSettingsChanges(draft.changes()));
}

TEST(ShortcutSheet, EditsACompletedCopyAndRefusesConflicts) {
  // Only "sentence" stored: the sheet starts from the others' defaults.
  catalog::SettingsDocument stored = {{"sentence", catalog::TLDefaultShortcuts()["sentence"]}};
  stored["sentence"]["enabled"] = false;
  ShortcutSheetDraft sheet(stored);
  EXPECT_EQ(sheet.binding("sentence")["enabled"], false);
  EXPECT_EQ(sheet.binding("addWord"), catalog::TLDefaultShortcuts()["addWord"]);
  EXPECT_TRUE(sheet.valid());

  EXPECT_EQ(sheet.setEnabled("recent", true)["enabled"], true);
  EXPECT_EQ(sheet.binding("recent")["code"], 46) << "only the flag changes";
  // Control+J is "charset"'s: the same combination enabled twice is refused.
  catalog::SettingsDocument twice = sheet.binding("charset");
  // Both holders must be enabled to clash. "charset" is on by default, and the copy is switched on
  // here whatever it held.
  twice["enabled"] = true;
  // Recording does not reject the clash itself; the binding is taken and valid() reports it for
  // the whole sheet.
  sheet.record("recent", twice);
  EXPECT_FALSE(sheet.valid());

  sheet.restoreDefaults();
  EXPECT_EQ(sheet.shortcuts(), catalog::TLDefaultShortcuts());
  EXPECT_TRUE(sheet.valid());
}

}  // namespace
}  // namespace tolvane::settings_window
