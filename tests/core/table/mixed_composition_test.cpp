/*
 * Exercises mixed input, where one run of letters is cut into code groups of fixed length, closed
 * groups turn into Chinese text and the last group stays open. The decoder is tested first with
 * counting resolvers, which expose its cache; the composition is then driven key by key through a
 * fixture. Start takes the first letter and KeyDown the later keys, and the two share the raw
 * input, the page and the choices made so far. The epoch passed with each call decides whether
 * cached results still hold.
 */
#include "core/table/composition/mixed_composition.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "composition_fixture.h"
#include "core/table/keys/virtual_keys.h"

namespace tolvane::core::testing {
namespace {

// Resolves codes from a fixed map and counts how often each code is asked for.
struct CountingResolvers {
  std::map<std::u16string, std::u16string> entries;
  std::map<std::u16string, int> asked;

  // The returned decoder captures this object by pointer, so the resolvers must stay in place for
  // as long as the decoder is used. The second resolver adds "!" to mark the text that went
  // through it.
  FixedLengthMixedDecoder Decoder() {
    return FixedLengthMixedDecoder(
        [this](std::u16string_view code) {
          // Counted before the lookup, so codes without an entry are counted too.
          ++asked[std::u16string(code)];
          const auto found = entries.find(std::u16string(code));
          return found == entries.end() ? std::u16string() : found->second;
        },
        [](std::u16string_view entry) { return std::u16string(entry) + u"!"; });
  }
};

TEST(FixedLengthMixedDecoder, RequiresBothResolvers) {
  const auto text = [](std::u16string_view entry) { return std::u16string(entry); };
  EXPECT_THROW(FixedLengthMixedDecoder(nullptr, text), std::invalid_argument);
  EXPECT_THROW(
      FixedLengthMixedDecoder([](std::u16string_view) { return std::u16string(); }, nullptr),
      std::invalid_argument);
}

TEST(FixedLengthMixedDecoder, CutsGroupsAndCachesPerEpoch) {
  CountingResolvers resolvers;
  // Both spellings have the entry, so the test holds whichever one the decoder asks for.
  resolvers.entries = {{u"abcd", u"甲"}, {u"ABCD", u"甲"}, {u"jcjc", u"{添加}"}};
  FixedLengthMixedDecoder decoder = resolvers.Decoder();

  const struct {
    std::u16string_view raw;
    std::u16string_view chinese;
    std::u16string_view open;
    std::size_t segments;
  } cases[] = {
      {u"", u"", u"", 0},
      {u"abcd", u"", u"abcd", 0},
      {u"abcdefgh", u"甲!", u"efgh", 1},
      {u"abcdHelloz", u"甲!Hell", u"oz", 2},
      {u"jcjcab", u"{添加}!", u"ab", 1},
  };
  // A full group closes only when another letter follows: "abcd" stays open, while "abcdefgh"
  // closes "abcd". In "abcdHelloz" the group "Hell" has no entry and is kept as typed, without the
  // "!".
  for (const auto& c : cases) {
    const MixedDecodeResult result = decoder.Decode(c.raw, 4, 0, {});
    EXPECT_EQ(result.chinese, c.chinese);
    EXPECT_EQ(result.openCode, c.open);
    EXPECT_EQ(result.surface, std::u16string(c.chinese) + std::u16string(c.open));
    EXPECT_EQ(result.segments.size(), c.segments);
  }
  // "abcd" and "ABCD" fold to one cache entry, resolved once in this epoch.
  decoder.Decode(u"ABCDabcdx", 4, 0, {});
  // The loop above already resolved "abcd" in epoch 0, so the sum stays 1 only if both spellings
  // hit that entry.
  EXPECT_EQ(resolvers.asked[u"abcd"] + resolvers.asked[u"ABCD"], 1);

  // A choice wins over the resolver; another epoch resolves again.
  const MixedDecodeResult chosen = decoder.Decode(u"abcdx", 4, 0, {{0, u"乙"}});
  // There is no "!" here: a chosen text is used as it is and skips the second resolver.
  EXPECT_EQ(chosen.chinese, u"乙");
  decoder.Decode(u"abcdx", 4, 1, {});
  EXPECT_EQ(resolvers.asked[u"abcd"], 2);
  decoder.ClearCache();
  decoder.Decode(u"abcdx", 4, 1, {});
  // The epoch is the same as in the previous call, so only the cleared cache explains the third
  // request.
  EXPECT_EQ(resolvers.asked[u"abcd"], 3);
}

TEST(MixedDecodeResult, ActionMacroJoinedToTextAddsNothing) {
  MixedDecodeResult result;
  // A macro on its own is returned whole so that it can still be run. As soon as other text stands
  // before or after it, it contributes nothing.
  EXPECT_EQ(result.ComposeChinese(u"{添加}", u""), u"{添加}");
  EXPECT_EQ(result.ComposeChinese(u"{添加}", u"，"), u"，");
  result.chinese = u"你";
  EXPECT_EQ(result.ComposeChinese(u"{隐藏候选}", u""), u"你");
  EXPECT_EQ(result.ComposeChinese(u"好", u"，"), u"你好，");
}

class MixedCompositionTest : public ::testing::Test {
 protected:
  MixedCompositionTest() { settings.mixedInput = true; }

  // Feeds keys to the composition and returns the result of the last one only. Input left from an
  // earlier call is continued, so a test can type in several steps.
  PostProcessResult Press(std::u16string_view typed) {
    PostProcessResult result;
    for (const KeyStroke& stroke : Keys(typed)) {
      if (mixed.Raw().empty()) {
        // Letter key codes equal the uppercase ASCII letters, and adding 32 gives the lowercase
        // one (65 becomes 97). The first key on an empty input must therefore be a letter.
        mixed.Start(static_cast<char16_t>(stroke.shift ? stroke.key : stroke.key + 32),
                    settings.maxCodeLength, epoch);
        continue;
      }
      // An empty result means that the composition did not take the key; value() then throws and
      // the test fails.
      result = mixed
                   .KeyDown(stroke.key, stroke.shift, *schema, pinyin, settings, epoch, keys,
                            ordinary, pinyinComposition, true, state, history, context)
                   .value();
    }
    return result;
  }

  std::shared_ptr<const SchemaLexicon> schema = MakeSchema({
      {u"abcd", {u"甲", u"乙"}},
      {u"ab", {u"丙"}},
      {u"cd", {u"丁"}},
      {u"efgh", {u"戊"}},
      {u"e", {u"己"}},
  });
  CompactLexicon pinyin = MakeLexicon({});
  OrdinarySettings settings = DefaultSettings();
  std::int32_t epoch = 0;
  SelectionKeys keys{DefaultSelectionBindings()};
  OrdinaryComposition ordinary;
  PinyinComposition pinyinComposition;
  OutputState state;
  SendHistory history;
  OutputContext context = TestContext();
  // Declared after the schema because members are initialised in order and the decoder is built
  // from it.
  MixedComposition mixed{MakeSchemaMixedDecoder(schema)};
};

TEST_F(MixedCompositionTest, CommitKeys) {
  const struct {
    std::u16string_view typed;
    std::u16string_view commit;
  } cases[] = {
      {u"abcdefgh ", u"甲戊"},
      {u"abcde{ENTER}", u"abcde"},
      {u"abcde{ESC}", u""},
      {u"abcdefgh,", u"甲戊，"},
      {u"abcdxyz,", u"甲xyz，"},
      {u"abcde1", u"甲己"},
      {u"abcdefgh]2", u"甲戊2"},
      {u"Abcde ", u"甲己"},
      {u"abcdxyz ", u"甲xyz"},
      {u"abcde;", u"甲己；"},
      {u"abcde7", u"甲己7"},
      // An open group without a candidate is committed as typed.
      {u"iphone,", u"iphone，"},
      {u"hello,", u"hello，"},
      {u"wqhello ", u"wqhello"},
      {u"abcdxy'", u"甲xy‘"},
      {u"abcdxy3", u"甲xy3"},
      {u"abcdxy!", u"甲xy！"},
  };
  // The key that ends the input also settles the open group. In "abcde1" the digit picks the only
  // candidate; in "abcde7" there is no seventh, so the first is committed and the digit follows
  // it.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
    // Without this, input left by a failed case would run into the next one.
    mixed.Clear();
    const PostProcessResult result = Press(c.typed);
    EXPECT_TRUE(result.handled);
    EXPECT_EQ(result.commit, c.commit);
    EXPECT_TRUE(mixed.Raw().empty());
  }
}

TEST_F(MixedCompositionTest, TheShownPageFixesAClosingGroup) {
  // With one candidate to a page, "]" moves from 甲 to 乙, and the next letter closes the group with
  // the candidate then on show.
  settings.pageSize = 1;
  Press(u"abcd]");
  Press(u"e");
  ASSERT_EQ(mixed.Decoded().segments.size(), 1U);
  EXPECT_EQ(mixed.Decoded().chinese, u"乙");

  // Reopening the group forgets the choice; closing it again takes the first page.
  Press(u"{BS}");
  EXPECT_EQ(mixed.Decoded().openCode, u"abcd");
  Press(u"e");
  EXPECT_EQ(mixed.Decoded().chinese, u"甲");
}

TEST_F(MixedCompositionTest, ChoicesDoNotMoveToOtherGroupsWhenTheLengthChanges) {
  settings.pageSize = 1;
  Press(u"abcd]e");
  ASSERT_EQ(mixed.Decoded().chinese, u"乙");
  // The same letters now fall into "ab", "cd" and an open "e".
  mixed.Rebuild(2, epoch);
  // Groups "ab" and "cd" now: each resolves on its own, "乙" belongs to neither.
  EXPECT_EQ(mixed.Decoded().chinese, u"丙丁");
  mixed.Rebuild(4, epoch);
  // Going back to length 4 doesn't restore 乙: the choice was dropped when the groups changed.
  EXPECT_EQ(mixed.Decoded().chinese, u"甲");
}

TEST_F(MixedCompositionTest, ReplacingTheDecoderKeepsThePage) {
  settings.pageSize = 1;
  Press(u"abcd]");
  mixed.ReplaceDecoder(MakeSchemaMixedDecoder(schema), settings.maxCodeLength, epoch);
  EXPECT_EQ(mixed.Page(schema->lexicon, settings).candidates, std::vector<std::u16string>{u"乙"});
}

TEST_F(MixedCompositionTest, OtherKeysStayWithTheInput) {
  Press(u"abcde");
  const auto before = mixed.Revision();
  const auto result =
      mixed.KeyDown(core::kVirtualKeyF1, false, *schema, pinyin, settings, epoch, keys, ordinary,
                    pinyinComposition, true, state, history, context);
  ASSERT_TRUE(result);
  // A present result with handled unset differs from no result at all: the composition saw the key
  // and left its input alone. The empty result at the end of this test means that there was no
  // input to work on.
  EXPECT_FALSE(result->handled);
  EXPECT_EQ(mixed.Raw(), u"abcde");
  EXPECT_EQ(mixed.Revision(), before);
  mixed.Clear();
  EXPECT_FALSE(mixed.KeyDown(core::kVirtualKeyA, false, *schema, pinyin, settings, epoch, keys,
                             ordinary, pinyinComposition, true, state, history, context));
}

}  // namespace
}  // namespace tolvane::core::testing
