/*
 * Checks a model of ten key rows, in which a row holds key tokens joined by "|", and the functions
 * that turn a key event or a mouse button number into such a token. The row tests edit by
 * zero-based index and compare the joined text, where a row without keys reads "None". The
 * recording test feeds a table of hand-made key events through one function and compares the
 * token, or its absence.
 */
#include "settings_window/model/selection_key_rows.h"

#include <gtest/gtest.h>

#include "platform/key_codes.h"

namespace tolvane::settings_window {
namespace {

// The same text goes into both character fields, so the Shift+2 case carries "@" in both. Its
// expected token "2" can therefore only come from the key code.
platform::KeyEvent Key(std::uint16_t code, std::u16string characters, std::uint32_t flags = 0,
                       bool repeat = false) {
  platform::KeyEvent event;
  event.keyCode = code;
  event.modifierFlags = flags;
  event.characters = characters;
  event.charactersIgnoringModifiers = characters;
  event.isRepeat = repeat;
  return event;
}

TEST(SelectionKeyRows, AddingToABlankRowTreatsItAsNone) {
  SelectionKeyRows rows("1234567890");
  rows.setRow(2, "");
  EXPECT_EQ(rows.text(), "1 2 None 4 5 6 7 8 9 0") << "a blank row counts as None";
  ASSERT_TRUE(rows.add(2, "F3"));
  EXPECT_EQ(rows.row(2), "F3");
  // The word None is replaced by the first key added, just like a blank row; the second key is
  // appended after "|".
  rows.setRow(4, "None");
  ASSERT_TRUE(rows.add(4, "N5"));
  EXPECT_EQ(rows.row(4), "N5");
  ASSERT_TRUE(rows.add(4, "LShift"));
  EXPECT_EQ(rows.row(4), "N5|LShift");
  EXPECT_EQ(rows.text(), "1 2 F3 4 N5|LShift 6 7 8 9 0");
}

TEST(SelectionKeyRows, AKeyAnotherRowHoldsIsRefused) {
  SelectionKeyRows rows("1234567890");
  // Index 0 is the first row, and "2" belongs to the second. A refused add must leave the row as
  // it was.
  EXPECT_FALSE(rows.add(0, "2"));
  EXPECT_EQ(rows.row(0), "1");
}

TEST(SelectionKeyRows, DeletingAndRestoringKeys) {
  SelectionKeyRows rows("1|F1 2 3 4 5 6 7 8 9 0");
  EXPECT_EQ(rows.keys(0), (std::vector<std::string>{"1", "F1"}));
  // The arguments are the row and the position inside it. Once "1" is gone "F1" moves up to
  // position 0, so the same call removes it next.
  rows.remove(0, 0);
  EXPECT_EQ(rows.row(0), "F1");
  rows.remove(0, 0);
  EXPECT_EQ(rows.row(0), "None") << "deleting the only key leaves None";
  EXPECT_TRUE(rows.keys(0).empty());
  rows.restoreDefault(0);
  rows.clearAll();
  EXPECT_EQ(rows.text(), "None None None None None None None None None None");
  rows.restoreAllDefaults();
  EXPECT_EQ(rows.text(), "1 2 3 4 5 6 7 8 9 0") << "row ten takes 0";
}

TEST(SelectionKeyRows, AnInvalidTextOpensAsTheDefaults) {
  EXPECT_EQ(SelectionKeyRows("1 1 2 3").text(), "1 2 3 4 5 6 7 8 9 0");
  // Ten characters without spaces are valid and give one key to a row, unlike the text above,
  // which repeats 1 and has too few entries.
  EXPECT_EQ(SelectionKeyRows("qwertyuiop").text(), "q w e r t y u i o p");
}

TEST(SelectionRecordingToken, KeysGiveTheirTokens) {
  constexpr std::uint32_t shift = platform::kModifierShift;
  constexpr std::uint32_t control = platform::kModifierControl;
  struct Case {
    platform::KeyEvent event;
    std::optional<std::string> token;
  } cases[] = {
      {Key(platform::kKeyCodeA, u"a"), "a"},
      {Key(platform::kKeyCodeA, u"A", shift), "a"},
      {Key(platform::kKeyCode2, u"@", shift), "2"},  // Shift+2 gives 2
      {Key(platform::kKeyCode2, u"2", control), std::nullopt},
      {Key(platform::kKeyCodeKeypad5, u"5"), "N5"},  // keypad 5
      {Key(platform::kKeyCodeF13, u"\uF710"), "F13"},
      {Key(platform::kKeyCodeKeypadEnter, u"\x03"), "Enter"},  // keypad Enter
      {Key(platform::kKeyCodeEscape, u"\x1b"), "Escape"},
      {Key(platform::kKeyCodePageUp, u"\uF72C"), "PageUp"},
      {Key(platform::kKeyCodeSemicolon, u";"), ";"},
      {Key(platform::kKeyCodeQuote, u"\"", shift), "'"},
      {Key(platform::kKeyCodeA, u"a", 0, true), std::nullopt},  // a repeat
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event.keyCode);
    EXPECT_EQ(TLSelectionRecordingToken(c.event), c.token);
  }
  // A button number without a token gives no value: 9 has a name, 7 has none.
  EXPECT_EQ(TLSelectionButtonToken(3), "RButton");
  EXPECT_EQ(TLSelectionButtonToken(9), "XButton2");
  EXPECT_EQ(TLSelectionButtonToken(7), std::nullopt);
}

}  // namespace
}  // namespace tolvane::settings_window
