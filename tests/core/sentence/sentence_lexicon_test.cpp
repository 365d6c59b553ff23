/*
 * Checks how SentenceLexicon turns code rows into ranked candidates. Build trims and folds codes,
 * drops unusable texts and, for frequent characters, entries under codes longer than needed;
 * AddPinyin then adds a second set of entries whose keys start with a backquote. Find serves both
 * sets, so the tests also check that neither disturbs the other except where a pinyin key equals a
 * table key. TextsOf compares whole lists, while Only fetches one candidate for its rank and
 * flags.
 */
#include "core/sentence/sentence_lexicon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "sentence_lexicon_fixture.h"

namespace tolvane::core {
namespace {

using Rows = std::vector<SentenceLexiconRow>;
using testing::TextsOf;

// Throws when the code has no entry, through value(), or when the text is not under it, so a
// failed lookup ends the test instead of checking the wrong candidate.
const SentenceLexiconCandidate& Only(const SentenceLexicon& lexicon, std::u16string_view code,
                                     std::u16string_view text) {
  const auto candidates = lexicon.Find(code);
  for (const auto& candidate : candidates.value()) {
    if (candidate.text == text)
      return candidate;
  }
  throw std::logic_error("no such candidate");
}

TEST(SentenceLexiconTest, RowsMergeByFoldedCodeAtFirstPosition) {
  // AB with its spaces and ab are one code, and the later row replaces the texts, so 甲 is gone.
  // Rows with a blank code or only empty texts leave no entry, which makes two entries in all.
  const Rows rows = {{u" AB ", {u"甲"}},
                     {u"c", {u"丙", u"", u"丙", u"丁"}},
                     {u"ab", {u"乙"}},
                     {u"  ", {u"戊"}},
                     {u"d", {u""}}};
  const SentenceLexicon lexicon = SentenceLexicon::Build(rows, {}, {}, nullptr);
  EXPECT_EQ(TextsOf(lexicon, u"AB"), std::vector<std::u16string>{u"乙"});
  EXPECT_EQ(TextsOf(lexicon, u"C"), (std::vector<std::u16string>{u"丙", u"丁"}));
  EXPECT_EQ(lexicon.TableEntries().size(), 2u);
  // The empty text and the second 丙 take no rank, so 丁 is 2 and its cost is ln 2.
  EXPECT_EQ(Only(lexicon, u"C", u"丁").rank, 2u);
  EXPECT_DOUBLE_EQ(Only(lexicon, u"C", u"丁").LexicalCost(), std::log(2.0));
  EXPECT_EQ(lexicon.codeLengths, (std::vector<std::uint64_t>{1, 2}));
  EXPECT_TRUE(lexicon.prefixes.contains(std::u16string(u"A")));
  // Only proper prefixes are kept: A leads on to AB, but nothing longer starts with AB.
  EXPECT_FALSE(lexicon.prefixes.contains(std::u16string(u"AB")));
  EXPECT_TRUE(lexicon.pinyinCodeLengths.empty());
}

TEST(SentenceLexiconTest, FilterRejectedTextsUseNoRank) {
  const CharacterSet set(u"甲丙");
  const Rows rows = {{u"ab", {u"甲", u"乙", u"丙"}}};
  const SentenceLexicon lexicon = SentenceLexicon::Build(rows, {}, {}, &set);
  EXPECT_EQ(TextsOf(lexicon, u"AB"), (std::vector<std::u16string>{u"甲", u"丙"}));
  // 丙 is third in the row but ranks 2, since the filter removed 乙 before ranks were given.
  EXPECT_EQ(Only(lexicon, u"AB", u"丙").rank, 2u);
  // A lone high surrogate is an error, not a text the filter quietly skips.
  const Rows broken = {{u"ab", {std::u16string(1, u'\xD800')}}};
  EXPECT_THROW(
      {
        try {
          SentenceLexicon::Build(broken, {}, {}, &set);
        } catch (const std::runtime_error& error) {
          EXPECT_STREQ(error.what(), "Invalid surrogate");
          // Rethrown so that the outer EXPECT_THROW still sees the exception after its message has
          // been checked.
          throw;
        }
      },
      std::runtime_error);
}

// 的: one-letter code "d", first under "dr" (optimal), listed second under full code "raqy".
// 白: only second under "rr" and "rrrr", so its optimal code is the shortest long code "rr".
// 一: only under the one-letter code "g", so it has no optimal code.
const Rows kFrequentRows = {
    {u"d", {u"的"}},         {u"dr", {u"的", u"地"}},   {u"raqy", {u"北京", u"的", u"是"}},
    {u"rr", {u"他", u"白"}}, {u"rrrr", {u"她", u"白"}}, {u"g", {u"一"}},
    {u"gg", {u"二", u"三"}}};

struct FrequentCase {
  const char* name;
  std::u16string whitelist;
  std::u16string code;
  std::u16string text;
  bool present;
  std::uint64_t rank;
  bool shortest;
  bool optimal;
  bool frequent;
};

TEST(SentenceLexiconTest, OptimalCodeRuleForFrequentCharacters) {
  const std::unordered_set<std::u16string> frequent = {u"的", u"白", u"一"};
  // 的 is dropped under RAQY because DR is its optimal code, but 是 behind it keeps rank 3: ranks
  // are set before this drop, unlike with the character filter. Shortest and optimal differ for 的
  // under DR, since the one-letter D is shorter but cannot be optimal.
  const FrequentCase cases[] = {
      {"optimal code kept", u"", u"DR", u"的", true, 1, false, true, true},
      {"full code dropped", u"", u"RAQY", u"的", false, 0, false, false, false},
      {"later text keeps rank", u"", u"RAQY", u"是", true, 3, true, true, false},
      {"one-letter code exempt", u"", u"D", u"的", true, 1, true, false, true},
      {"whitelisted full code", u"的", u"RAQY", u"的", true, 2, false, false, false},
      {"shortest long code", u"", u"RR", u"白", true, 2, true, true, true},
      {"longer code dropped", u"", u"RRRR", u"白", false, 0, false, false, false},
      {"no optimal code", u"", u"G", u"一", true, 1, true, false, true},
      {"words never dropped", u"", u"RAQY", u"北京", true, 1, false, false, false},
  };
  for (const FrequentCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unordered_set<std::u16string> whitelist;
    if (!c.whitelist.empty())
      whitelist.insert(c.whitelist);
    const SentenceLexicon lexicon =
        SentenceLexicon::Build(kFrequentRows, frequent, whitelist, nullptr);
    const auto texts = TextsOf(lexicon, c.code);
    const bool present = std::find(texts.begin(), texts.end(), c.text) != texts.end();
    ASSERT_EQ(present, c.present);
    // The rank and flags mean nothing for an absent text, and Only would throw.
    if (!present)
      continue;
    const SentenceLexiconCandidate& candidate = Only(lexicon, c.code, c.text);
    EXPECT_EQ(candidate.rank, c.rank);
    EXPECT_EQ(candidate.shortestCode, c.shortest);
    EXPECT_EQ(candidate.optimalCode, c.optimal);
    EXPECT_EQ(candidate.frequentSingle, c.frequent);
  }
}

TEST(SentenceLexiconTest, TokensAreGraphemeClusters) {
  const Rows rows = {{u"ab", {u"北京", u"e\u0301x"}}};
  const SentenceLexicon lexicon = SentenceLexicon::Build(rows, {}, {}, nullptr);
  EXPECT_EQ(Only(lexicon, u"AB", u"北京").tokens, (std::vector<std::u16string>{u"北", u"京"}));
  EXPECT_EQ(Only(lexicon, u"AB", u"e\u0301x").tokens,
            (std::vector<std::u16string>{u"e\u0301", u"x"}));
}

// Owned tokens are shared by their copies and outlive the first holder; a copy over a view,
// over itself or over other owned tokens takes the right strings.
TEST(SentenceLexiconTest, OwnedTokensOutliveTheirFirstHolder) {
  const std::vector<std::u16string> kept = {u"甲", u"乙"};
  SentenceTokens copy = SentenceTokens::View(kept);
  {
    const SentenceTokens owned = {u"北", u"京"};
    copy = owned;
    SentenceTokens other = {u"丙"};
    other = owned;
    other = *&other;
    EXPECT_EQ(other, owned);
  }
  // owned and other are gone here, so copy alone holds the strings.
  EXPECT_EQ(copy, (std::vector<std::u16string>{u"北", u"京"}));
  const SentenceTokens copied(copy);
  // Pointing copy back at a view must not touch copied, which shares its owned strings.
  copy = SentenceTokens::View(kept);
  EXPECT_EQ(copy, kept);
  EXPECT_EQ(copied, (std::vector<std::u16string>{u"北", u"京"}));
}

TEST(SentenceLexiconTest, PinyinCodesBehindBackquote) {
  // 你 is in the frequent set, yet its pinyin candidate below carries none of the flags.
  SentenceLexicon lexicon = SentenceLexicon::Build(Rows{{u"ni", {u"休"}}}, {u"你"}, {}, nullptr);
  const Rows pinyin = {
      {u" Ni ", {u"你", u"", u"你", u"尼"}}, {u"a`b", {u"啊"}}, {u"hao", {u""}}, {u"", {u"空"}}};
  lexicon.AddPinyin(pinyin, nullptr);
  EXPECT_EQ(TextsOf(lexicon, u"`NI"), (std::vector<std::u16string>{u"你", u"尼"}));
  const SentenceLexiconCandidate& ni = Only(lexicon, u"`NI", u"你");
  EXPECT_FALSE(ni.shortestCode || ni.optimalCode || ni.frequentSingle);
  EXPECT_EQ(Only(lexicon, u"`NI", u"尼").rank, 2u);
  EXPECT_TRUE(lexicon.prefixes.contains(std::u16string(u"`")));
  EXPECT_TRUE(lexicon.prefixes.contains(std::u16string(u"`N")));
  EXPECT_FALSE(lexicon.Find(u"`A`B"));
  EXPECT_FALSE(lexicon.Find(u"`HAO"));
  // A row without candidates still records its length.
  EXPECT_EQ(lexicon.pinyinCodeLengths, (std::vector<std::uint64_t>{3, 4}));
  // Pinyin lengths count the backquote, 3 for ni and 4 for hao, and stay out of codeLengths, which
  // still holds the 2 of the table row alone.
  EXPECT_EQ(lexicon.codeLengths, std::vector<std::uint64_t>{2});
  EXPECT_EQ(TextsOf(lexicon, u"NI"), std::vector<std::u16string>{u"休"});
}

TEST(SentenceLexiconTest, EqualRowsShareOneCopyAndPinyinHidesTableCodes) {
  const Rows table = {{u"ni", {u"你", u"尼"}}, {u"`ni", {u"表"}}, {u"`x", {u"叉"}}};
  const Rows pinyin = {{u"ni", {u"你", u"泥"}}};
  const auto build = [&](const Rows& rows) {
    SentenceLexicon lexicon = SentenceLexicon::Build(rows, {}, {}, nullptr);
    lexicon.AddPinyin(pinyin, nullptr);
    return lexicon;
  };
  const SentenceLexicon first = build(table);
  const SentenceLexicon second = build(table);
  // One text fewer makes the table rows unequal, so other gets its own table entries while its
  // unchanged pinyin rows are still shared.
  Rows changed = table;
  changed[0].texts.pop_back();
  const SentenceLexicon other = build(changed);
  // Compared by address: equal contents alone would not show that the copy is shared.
  EXPECT_EQ(&second.TableEntries(), &first.TableEntries());
  EXPECT_EQ(&second.PinyinEntries(), &first.PinyinEntries());
  EXPECT_NE(&other.TableEntries(), &first.TableEntries());
  EXPECT_EQ(&other.PinyinEntries(), &first.PinyinEntries());
  EXPECT_EQ(TextsOf(other, u"NI"), std::vector<std::u16string>{u"你"});
  // A pinyin code replaces the table code of its key; other table codes stay reachable.
  EXPECT_EQ(TextsOf(first, u"`NI"), (std::vector<std::u16string>{u"你", u"泥"}));
  EXPECT_EQ(TextsOf(first, u"`X"), std::vector<std::u16string>{u"叉"});
  EXPECT_TRUE(first.prefixes.contains(u"N"));
  EXPECT_TRUE(first.prefixes.contains(u"`N"));
  EXPECT_FALSE(first.prefixes.contains(u"`NI"));
}

}  // namespace
}  // namespace tolvane::core
