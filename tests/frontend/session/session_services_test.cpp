// The services beside the session: key translation, the side-specific modifier tracker, text
// elements, candidate rows, the output clock and context.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/table/keys/virtual_keys.h"
#include "frontend/session/document_session.h"
#include "frontend/session/native_input_key.h"
#include "frontend/session/native_output_clock.h"
#include "frontend/session/native_output_context.h"
#include "frontend/session/selection_modifiers.h"
#include "platform/key_codes.h"
#include "session_fixture.h"
#include "user_words/candidate_row.h"

namespace tolvane::frontend {
namespace {

using testing::CharacterKey;
using testing::CodeKey;
using testing::FlagsKey;
using Strings = std::vector<std::u16string>;

TEST(NativeInputKeyTest, NamesThePhysicalKeyOfTheUsLayout) {
  struct Case {
    platform::KeyEvent event;
    std::int32_t key;
  };
  // Key code and flags stay those of a plain a, so the expected 0 can only come from the two-unit
  // character field.
  platform::KeyEvent twoUnits = CharacterKey(u'a');
  twoUnits.charactersIgnoringModifiers = u"ab";
  // The shifted symbols here carry the Shift flag from CharacterKey and name the key underneath,
  // so ! expects the key of 1. A character off the US layout and an arrow expect 0.
  const Case cases[] = {
      {CodeKey(platform::kKeyCodeReturn), core::kVirtualKeyReturn},
      {CodeKey(platform::kKeyCodeKeypadEnter), core::kVirtualKeyReturn},
      {CodeKey(platform::kKeyCodeTab), core::kVirtualKeyTab},
      {CodeKey(platform::kKeyCodeSpace), core::kVirtualKeySpace},
      {CodeKey(platform::kKeyCodeDelete), core::kVirtualKeyBackspace},
      {CodeKey(platform::kKeyCodeEscape), core::kVirtualKeyEscape},
      {CodeKey(platform::kKeyCodePageUp), core::kVirtualKeyPageUp},
      {CodeKey(platform::kKeyCodePageDown), core::kVirtualKeyPageDown},
      {CharacterKey(u'a'), 'A'},
      {CharacterKey(u'Z'), 'Z'},
      {CharacterKey(u'7'), '7'},
      {CharacterKey(u'!'), '1'},
      {CharacterKey(u'"'), core::kVirtualKeyQuote},
      {CharacterKey(u'~'), core::kVirtualKeyGrave},
      {CharacterKey(u';'), core::kVirtualKeySemicolon},
      {CharacterKey(u'/'), core::kVirtualKeySlash},
      {CharacterKey(u'}'), core::kVirtualKeyRightBracket},
      {CharacterKey(u'é'), 0},
      {CodeKey(platform::kKeyCodeLeftArrow), 0},
      {twoUnits, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TLNativeInputKey(c.event), c.key) << c.event.keyCode;
  }
  // Without Shift a shifted symbol is no key of its own.
  platform::KeyEvent bang = CharacterKey(u'!');
  // The key code is still that of 1 and the character still !, which shows that the key code alone
  // does not decide the result.
  bang.modifierFlags = 0;
  EXPECT_EQ(TLNativeInputKey(bang), 0);
}

TEST(NativeSelectionVirtualKeyTest, CoversFunctionKeypadAndNavigationKeys) {
  struct Case {
    std::uint16_t keyCode;
    char16_t character;
    std::int32_t key;
  };
  // A function key can be named by key code or by character. The characters run on from F704 for
  // F1, so F71B, 23 further, is F24. The up arrow is known by its key code, while its character
  // F700 alone gives 0, as do a and Space.
  const Case cases[] = {
      {platform::kKeyCodeF1, 0, core::kVirtualKeyF1},
      {platform::kKeyCodeF12, 0, core::kVirtualKeyF1 + 11},
      {platform::kKeyCodeF20, 0, core::kVirtualKeyF20},
      {0, u'\uF704', core::kVirtualKeyF1},
      {0, u'\uF71B', core::kVirtualKeyF24},
      {platform::kKeyCodeKeypad0, 0, core::kVirtualKeyNumpad0},
      {platform::kKeyCodeKeypad7, 0, core::kVirtualKeyNumpad0 + 7},
      {platform::kKeyCodeKeypad8, 0, core::kVirtualKeyNumpad0 + 8},
      {platform::kKeyCodeKeypad9, 0, core::kVirtualKeyNumpad9},
      {platform::kKeyCodeKeypadDecimal, 0, core::kVirtualKeyDecimal},
      {platform::kKeyCodeKeypadMultiply, 0, core::kVirtualKeyMultiply},
      {platform::kKeyCodeKeypadDivide, 0, core::kVirtualKeyDivide},
      {platform::kKeyCodePageUp, 0, core::kVirtualKeyPageUp},
      {platform::kKeyCodeUpArrow, 0, core::kVirtualKeyUp},
      {platform::kKeyCodeForwardDelete, 0, core::kVirtualKeyDelete},
      {0, u'a', 0},
      {platform::kKeyCodeSpace, 0, 0},
      {0, u'\uF700', 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TLNativeSelectionVirtualKey(c.keyCode, c.character), c.key) << c.keyCode;
  }
}

TEST(SelectionModifiersTest, FollowsEachSideThroughFlagChanges) {
  const std::uint32_t bothShifts =
      platform::kModifierShift | platform::kDeviceLeftShift | platform::kDeviceRightShift;
  struct Step {
    platform::KeyEvent event;
    ModifierEvent expected;
  };
  // The order matters, because each row assumes the sides left held by the rows before it. The
  // third repeats the second unchanged and so expects pressed without changed. The fourth clears
  // all flags while both Shifts are down, so one event must report the right side as its code and
  // the left as otherSide.
  const Step steps[] = {
      {FlagsKey(platform::kKeyCodeShift, platform::kModifierShift | platform::kDeviceLeftShift),
       {core::kVirtualKeyLeftShift, true, true, 0}},
      {FlagsKey(platform::kKeyCodeRightShift, bothShifts),
       {core::kVirtualKeyRightShift, true, true, 0}},
      {FlagsKey(platform::kKeyCodeRightShift, bothShifts),
       {core::kVirtualKeyRightShift, true, false, 0}},
      // A release that shows neither side held releases the other side too.
      {FlagsKey(platform::kKeyCodeRightShift, 0),
       {core::kVirtualKeyRightShift, false, true, core::kVirtualKeyLeftShift}},
      // Without device bits the family flag decides.
      {FlagsKey(platform::kKeyCodeControl, platform::kModifierControl),
       {core::kVirtualKeyLeftControl, true, true, 0}},
      {FlagsKey(platform::kKeyCodeControl, 0), {core::kVirtualKeyLeftControl, false, true, 0}},
      {CharacterKey(u'a'), {0, false, false, 0}},
  };
  // One tracker sees every step; a fresh one per row would have no held side to release.
  TLSelectionModifiers modifiers;
  for (const Step& step : steps) {
    const ModifierEvent seen = modifiers.Observe(step.event);
    EXPECT_EQ(seen.code, step.expected.code);
    EXPECT_EQ(seen.pressed, step.expected.pressed) << seen.code;
    EXPECT_EQ(seen.changed, step.expected.changed) << seen.code;
    EXPECT_EQ(seen.otherSide, step.expected.otherSide) << seen.code;
  }
  // The control key and both Shifts were released along the way, and the final character key must
  // not add anything.
  EXPECT_EQ(modifiers.Held(), 0u);
}

TEST(TailTextElementsTest, CutsAtWholeTextElements) {
  struct Case {
    std::u16string text;
    std::size_t count;
    std::u16string tail;
  };
  // The count is in text elements, not UTF-16 units. The emoji is a surrogate pair, so a tail of 2
  // there is three units long, and e with its combining accent stays together as one element. A
  // count beyond the text returns all of it.
  const Case cases[] = {
      {u"", 3, u""},
      {u"abc", 0, u""},
      {u"abc", 2, u"bc"},
      {u"ab", 5, u"ab"},
      {u"a\U0001F600b", 2, u"\U0001F600b"},
      {u"xe\u0301y", 2, u"e\u0301y"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TLTailTextElements(c.text, c.count), c.tail);
  }
}

TEST(TailTextElementsTest, RecentTextKeepsTheLastTwentyElements) {
  testing::FakeTextClient client;
  TolvaneDocumentSession session(testing::MakeSchema({}), client, nlohmann::json::object());
  // Commits a to y one at a time. Twenty of the 25 are kept, so a to e drop off and the text
  // starts at f.
  for (int i = 0; i < 25; ++i) {
    session.recordCommittedText(std::u16string(1, static_cast<char16_t>(u'a' + i)));
  }
  // An empty commit must neither change the text nor advance the sequence, which stays at 25.
  session.recordCommittedText(u"");
  EXPECT_EQ(session.recentCommittedText(), u"fghijklmnopqrstuvwxy");
  EXPECT_EQ(session.committedTextSequence(), 25u);
}

TEST(CandidateRowTest, ReplacesOneRowAndLeavesTheSharedLexiconAlone) {
  const auto schema =
      testing::MakeSchema({{u"a", {u"工", u"式", u"戈"}}, {u"b", {u"了"}}, {u"c", {u"以", u"比"}}});
  struct Case {
    std::u16string code;
    Strings row;
  };
  // Every case patches the original schema, not the previous result, so the rows are independent
  // and can be reordered.
  const Case cases[] = {
      {u"a", {u"戈", u"工"}},         // reordered and shortened in place
      {u"a", {u"式"}},                // rebuilt
      {u"a", {u"工", u"新", u"式"}},  // grown
      {u"b", {}},                     // removed
      {u"d", {u"的"}},                // added
  };
  for (const Case& c : cases) {
    const auto patched = user_words::TLReplaceCandidateRow(schema, c.code, c.row);
    EXPECT_EQ(user_words::TLCandidateRow(patched->lexicon, c.code), c.row) << c.row.size();
    // The row of c is in no case the one replaced, so it shows that growing, shrinking or removing
    // another row leaves its neighbours readable.
    EXPECT_EQ(user_words::TLCandidateRow(patched->lexicon, u"c"), (Strings{u"以", u"比"}));
    // An empty row takes the code out of the lexicon altogether; it does not stay behind as a code
    // without candidates.
    EXPECT_EQ(patched->lexicon.Find(c.code).has_value(), !c.row.empty());
  }
  // Checked after all five patches: sessions can share one schema, so a patch must not write
  // through to it.
  EXPECT_EQ(user_words::TLCandidateRow(schema->lexicon, u"a"), (Strings{u"工", u"式", u"戈"}));
  // Comparing shared pointers compares addresses, so removing a code that does not exist must hand
  // back the same schema and not an equal copy.
  EXPECT_EQ(user_words::TLReplaceCandidateRow(schema, u"zz", {}), schema);
  EXPECT_TRUE(user_words::TLCandidateRow(schema->lexicon, u"zz").empty());
}

TEST(OutputClockTest, GivesTheLocalTimeWithANamedWeekday) {
  const core::OutputClock clock = TLNativeOutputClock();
  // Only ranges are checked, as the real time differs on each run. The year has a lower bound
  // alone, so the test does not expire.
  EXPECT_GE(clock.year, 2024);
  EXPECT_TRUE(clock.month >= 1 && clock.month <= 12);
  EXPECT_TRUE(clock.day >= 1 && clock.day <= 31);
  EXPECT_TRUE(clock.hour >= 0 && clock.hour <= 23);
  EXPECT_TRUE(clock.minute >= 0 && clock.minute <= 59 && clock.second >= 0 && clock.second <= 59);
  EXPECT_TRUE(clock.weekday >= 0 && clock.weekday <= 6);
  EXPECT_FALSE(clock.weekdayName.empty());
}

TEST(OutputContextTest, DrawsIndexesWithinTheCount) {
  const core::OutputContext context = TLNativeOutputContext();
  std::set<std::size_t> seen;
  // With 200 even draws from three values, the chance that one never turns up is below one in
  // 10^30, so the check for all three is not flaky in practice.
  for (int i = 0; i < 200; ++i) {
    const std::size_t index = context.random(3);
    // Asserted, so the loop stops at the first index out of range.
    ASSERT_LT(index, 3u);
    seen.insert(index);
  }
  EXPECT_EQ(seen.size(), 3u);
  // With a count of one, index 0 is the only valid answer.
  EXPECT_EQ(context.random(1), 0u);
  EXPECT_EQ(context.clock().year, TLNativeOutputClock().year);

  // A copy holds its own engine: it draws what the original draws next, and leaves it alone.
  const core::OutputContext copy = context;
  std::vector<std::size_t> fromCopy;
  std::vector<std::size_t> fromOriginal;
  // The copy draws all 32 first. If the two shared an engine, the original would carry on where
  // the copy stopped and the lists would differ; a range of 1000 makes a match by chance
  // negligible.
  for (int i = 0; i < 32; ++i)
    fromCopy.push_back(copy.random(1000));
  for (int i = 0; i < 32; ++i)
    fromOriginal.push_back(context.random(1000));
  EXPECT_EQ(fromCopy, fromOriginal);
}

}  // namespace
}  // namespace tolvane::frontend
