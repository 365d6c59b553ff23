/*
 * Checks the conversions between UTF-16 units, code points and UTF-8, the cutting of surrounding
 * text, and the listing of menu keys. The functions are called with fixed inputs and share no
 * state, so the tests can run in any order. Most inputs hold characters outside the basic plane,
 * where counts of units and of code points differ.
 */
#include "platform/linux/ibus/code_point_offsets.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/input_menu_properties.h"

namespace tolvane::platform {
namespace {

using linux_ibus::CodePointsForUnits;
using linux_ibus::CountCodePoints;
using linux_ibus::UnitsForCodePoints;

TEST(CodePointOffsets, UnitsAndCodePointsConvertAroundSurrogatePairs) {
  const std::u16string text = u"a\U0001F600中\U00020000b";  // units: 1 2 1 2 1
  struct Case {
    std::size_t points;
    std::size_t units;
  };
  // Four code points take 1 + 2 + 1 + 2 = 6 units, and the way back gives 4 again.
  const std::vector<Case> cases = {{0, 0}, {1, 1}, {2, 3}, {3, 4}, {4, 6}, {5, 7}};
  for (const Case& c : cases) {
    EXPECT_EQ(UnitsForCodePoints(text, c.points), c.units) << c.points;
    EXPECT_EQ(CodePointsForUnits(text, c.units), c.points) << c.units;
  }
  // The two directions treat bad input differently: too many code points are clamped to the text's
  // 7 units, while a unit offset that is no code point boundary, or lies past the end, gives no
  // value.
  EXPECT_EQ(UnitsForCodePoints(text, 99), text.size());
  EXPECT_FALSE(CodePointsForUnits(text, 2)) << "inside a surrogate pair";
  EXPECT_FALSE(CodePointsForUnits(text, 8)) << "past the end";
  EXPECT_EQ(CountCodePoints(text), 5u);
  EXPECT_EQ(CountCodePoints(u"\xD800x"), 2u) << "an unpaired surrogate counts once";
}

TEST(CodePointOffsets, SurroundingTextKeepsWhatLiesNearTheCaretAndTheAnchor) {
  const std::string text = "ab\U0001F600中cd";  // six code points, the emoji two units
  // Caret, anchor and reach count code points of the whole text; nearCaret and nearAnchor count
  // UTF-16 units from the start of the piece cut out. In the first case caret 3 with reach 1 keeps
  // points 2 to 4, and the caret lies after the emoji, at unit 2.
  struct Case {
    std::size_t caret, anchor, reach;
    std::u16string near;
    std::size_t nearCaret, nearAnchor;
  };
  const std::vector<Case> cases = {
      {3, 3, 1, u"\U0001F600中", 2, 2},       // the emoji's two units count as one point
      {0, 0, 2, u"ab", 0, 0},                 // clamped at the start
      {6, 6, 2, u"cd", 2, 2},                 // and at the end
      {5, 1, 0, u"b\U0001F600中c", 5, 0},     // a selection is kept whole
      {2, 2, 99, u"ab\U0001F600中cd", 2, 2},  // a short text whole
      {9, 9, 1, u"d", 1, 1},                  // a caret past the end stays at the end
      {9, 1, 0, u"b\U0001F600中cd", 6, 0},    // so does one end of a selection
  };
  for (const Case& c : cases) {
    const SurroundingText near = linux_ibus::SurroundingNear(text, c.caret, c.anchor, c.reach);
    EXPECT_EQ(near.text, c.near) << c.caret << " " << c.anchor << " " << c.reach;
    EXPECT_EQ(near.caret, c.nearCaret) << c.caret;
    EXPECT_EQ(near.anchor, c.nearAnchor) << c.anchor;
  }
}

TEST(CodePointOffsets, Utf8RoundTrip) {
  const std::u16string text = u"栖桐\U0001F600 ok";
  EXPECT_EQ(linux_ibus::Utf16FromUtf8("\xE6\xA0\x96\xE6\xA1\x90\xF0\x9F\x98\x80 ok"), text);
  // Invalid UTF-8 gives an empty text here, not a replacement character.
  EXPECT_EQ(linux_ibus::Utf16FromUtf8("\xED\xA0\x80"), u"");  // an encoded surrogate
}

TEST(InputMenuKeys, ListsKeysDepthFirstAndRefusesRepeats) {
  InputMenu menu{{{"schema",
                   "方案",
                   "",
                   InputMenuItemKind::kSubmenu,
                   false,
                   true,
                   {{"schema.a", "A", "", InputMenuItemKind::kRadio, true, true, {}},
                    {"schema.b", "B", "", InputMenuItemKind::kRadio, false, true, {}}}},
                  {"settings", "设置…", "", InputMenuItemKind::kAction, false, true, {}}}};
  // A parent comes before its children, and they before its next sibling.
  EXPECT_EQ(InputMenuKeys(menu),
            (std::vector<std::string>{"schema", "schema.a", "schema.b", "settings"}));
  // The repeat lies on another level than the first "settings", so keys must be unique across the
  // whole menu, not just among siblings.
  menu.items[0].children[1].key = "settings";
  EXPECT_THROW(InputMenuKeys(menu), std::invalid_argument);
}

}  // namespace
}  // namespace tolvane::platform
