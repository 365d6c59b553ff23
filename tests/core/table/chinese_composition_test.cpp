/*
 * Drives the composition that turns key strokes into Chinese text and checks its mode, raw code,
 * visible text and candidate page. Strokes go through KeyDown together with the schema, pinyin
 * lexicon, settings, output state and history, all of which belong to the caller. Depending on
 * these, the input lands in ordinary typing, pinyin lookup after a backquote, upper-case input or
 * mixed input. Mixed input needs its decoder bound before the first key. Changing settings or
 * schema in the middle of a composition must keep the pending code usable.
 */
#include "core/table/composition/chinese_composition.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "composition_fixture.h"

namespace tolvane::core::testing {
namespace {

class ChineseCompositionTest : public ::testing::Test {
 protected:
  // Returns the result of the last stroke; text committed by earlier strokes is not collected. The
  // composition is not cleared first, so successive calls continue the same input.
  PostProcessResult Press(std::u16string_view typed, bool reverseLookup = true) {
    PostProcessResult result;
    for (const KeyStroke& stroke : Keys(typed)) {
      result = composition.KeyDown(stroke.key, stroke.shift, *schema, *pinyin, settings,
                                   reverseLookup, keys, state, history, context);
    }
    return result;
  }

  void BindMixed() { composition.Mixed().emplace(MakeSchemaMixedDecoder(schema)); }

  // The code a exists only as a prefix and has no candidates itself, while ab, abc and abcd extend
  // each other. This lets the tests tell a pending code from a finished one.
  std::shared_ptr<const SchemaLexicon> schema = MakeSchema({
      {u"ab", {u"甲", u"乙"}},
      {u"abc", {u"丙"}},
      {u"abcd", {u"丁", u"戊"}},
      {u";a", {u"①"}},
  });
  std::shared_ptr<const CompactLexicon> pinyin =
      std::make_shared<const CompactLexicon>(MakeLexicon({{u"ni", {u"你"}}}));
  OrdinarySettings settings = DefaultSettings();
  SelectionKeys keys{DefaultSelectionBindings()};
  OutputState state;
  SendHistory history;
  OutputContext context = TestContext();
  ChineseComposition composition{TestUpperCaseServices()};
};

// In the "ab" plus backquote case the pending code is finished first and lookup then starts
// afresh, so the raw text is the marker alone and no longer contains ab.
TEST_F(ChineseCompositionTest, ModesFollowTheActiveComposition) {
  EXPECT_EQ(composition.Mode(), ChineseComposition::kIdle);
  EXPECT_TRUE(composition.Raw().empty());
  EXPECT_FALSE(composition.Page(*schema, *pinyin, settings).found);

  const struct {
    std::u16string_view typed;
    std::int32_t mode;
    std::u16string_view raw;
  } cases[] = {
      {u"`", ChineseComposition::kPinyin, u"·"},    {u"`n", ChineseComposition::kPinyin, u"·n"},
      {u"A", ChineseComposition::kUpperCase, u"A"}, {u"a", ChineseComposition::kTyping, u"a"},
      {u";", ChineseComposition::kTyping, u";"},    {u"ab`", ChineseComposition::kPinyin, u"·"},
      {u"ab ", ChineseComposition::kIdle, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
    // Without this the code left by the previous case would be extended by the next one.
    composition.Clear();
    Press(c.typed);
    EXPECT_EQ(composition.Mode(), c.mode);
    EXPECT_EQ(composition.Raw(), c.raw);
  }
}

// An unhandled key can still carry commit text, as Enter does with its line break. With reverse
// lookup on, a backquote after ab commits 甲 and opens lookup. With it off, the marker is plain
// text and joins the same commit as 甲·.
TEST_F(ChineseCompositionTest, IdleKeys) {
  const struct {
    std::u16string_view typed;
    bool reverseLookup;
    bool handled;
    std::u16string_view commit;
    std::u16string_view composition;
  } cases[] = {
      {u" ", true, false, u"", u""},     {u"{ENTER}", true, false, u"\n", u""},
      {u"{TAB}", true, false, u"", u""}, {u"`", false, true, u"·", u""},
      {u"`", true, true, u"", u"·"},     {u",", true, true, u"，", u""},
      {u"!", true, true, u"！", u""},    {u"\"", true, true, u"“", u""},
      {u"ab`", true, true, u"甲", u""},  {u"ab`", false, true, u"甲·", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
    composition.Clear();
    const PostProcessResult result = Press(c.typed, c.reverseLookup);
    EXPECT_EQ(result.handled, c.handled);
    EXPECT_EQ(result.commit, c.commit);
    EXPECT_EQ(result.composition, c.composition);
  }
}

// Reverse lookup is enabled here, but an empty pinyin lexicon has nothing to look up, so the
// backquote commits the marker and no composition opens.
TEST_F(ChineseCompositionTest, WithoutPinyinTablesBackquoteTypesTheMarker) {
  pinyin = std::make_shared<const CompactLexicon>(MakeLexicon({}));
  EXPECT_EQ(Press(u"`").commit, u"·");
  EXPECT_EQ(composition.Mode(), ChineseComposition::kIdle);
}

TEST_F(ChineseCompositionTest, MixedInputNeedsABoundComposition) {
  settings.mixedInput = true;
  EXPECT_THROW(Press(u"a"), std::logic_error);
  BindMixed();
  // The four keys abcd form a full code, and the fifth key fixes its first candidate 丁 and begins
  // a new code. The result's composition shows the active part a, while Surface shows the whole
  // run.
  const PostProcessResult result = Press(u"abcda");
  EXPECT_EQ(result.composition, u"a");
  EXPECT_EQ(composition.Surface(), u"丁a");
  EXPECT_EQ(composition.ActiveCode(), u"a");
  EXPECT_EQ(composition.Mode(), ChineseComposition::kTyping);
  // A changed code length rebuilds the run before the next page or key.
  settings.maxCodeLength = 2;
  // Calling Page triggers the rebuild, so it has to come before the Surface check. At length 2 the
  // run splits into ab, cd and a: ab becomes 甲, cd has no candidate and stays as letters, and the
  // pending a has none either, hence the total of 0.
  EXPECT_EQ(composition.Page(*schema, *pinyin, settings).total, 0U);
  EXPECT_EQ(composition.Surface(), u"甲cda");
}

TEST_F(ChineseCompositionTest, ImportRaw) {
  Press(u"ab");
  // Five letters do not fit an ordinary code, and no mixed composition is bound that could take
  // them. The error is raised before the old code is touched.
  EXPECT_THROW(composition.ImportRaw(u"abcde", settings), std::logic_error);
  EXPECT_EQ(composition.Raw(), u"ab") << "unchanged after a failed import";

  composition.ImportRaw(u"abc", settings);
  EXPECT_EQ(composition.Raw(), u"abc");
  EXPECT_EQ(composition.Page(*schema, *pinyin, settings).candidates,
            std::vector<std::u16string>{u"丙"});

  BindMixed();
  // With a mixed composition bound, the six letters are imported there although the mixedInput
  // setting is still off, and the ordinary code is emptied so that a single composition is active.
  composition.ImportRaw(u"abcdab", settings);
  EXPECT_EQ(composition.Surface(), u"丁ab");
  EXPECT_TRUE(composition.Ordinary().Code().empty());

  settings.mixedInput = true;
  composition.Clear();
  Press(u"ab");
  settings.mixedInput = false;
  // The refresh moves the pending letters from the mixed composition to the ordinary one, because
  // mixed input has just been turned off. Nothing typed is lost and the mixed side ends empty.
  composition.RefreshAfterSchemaSwitch(settings);
  EXPECT_EQ(composition.Ordinary().Code(), u"ab");
  EXPECT_TRUE(composition.Mixed()->Raw().empty());
}

TEST_F(ChineseCompositionTest, PagesAreResetAfterASchemaSwitchInLookup) {
  pinyin = std::make_shared<const CompactLexicon>(
      MakeLexicon({{u"ni", {u"你", u"尼", u"泥", u"拟", u"逆", u"腻"}}}));
  // Six candidates overflow the first page, so the closing bracket moves to page 1 instead of
  // being stopped at the end.
  Press(u"`ni]");
  EXPECT_EQ(composition.Page(*schema, *pinyin, settings).page, 1);
  composition.RefreshAfterSchemaSwitch(settings);
  // The remembered page goes back to 0, while the lookup text itself survives the switch.
  EXPECT_EQ(composition.Page(*schema, *pinyin, settings).page, 0);
  EXPECT_EQ(composition.Raw(), u"·ni");
}

}  // namespace
}  // namespace tolvane::core::testing
