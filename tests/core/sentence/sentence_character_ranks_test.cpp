/*
 * Checks how a text becomes a list of ranks, one entry per line, and what a lookup gives for a
 * text the list lacks. Ranks start at 1, and a missing text is expected to give 20001, one past
 * the 20000 entries of the default list, even when the list at hand is short.
 */
#include "core/sentence/sentence_character_ranks.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvane::core {
namespace {

// In the first case the lines starting with # and the empty line take no rank, and the padded
// second a keeps rank 1, so c gets 2 although it stands on the fifth line.
TEST(SentenceCharacterRanks, RanksDistinctLinesInOrder) {
  struct Case {
    std::u16string text;
    std::vector<std::pair<std::u16string, std::int32_t>> ranks;
  } cases[] = {
      {u"a\n#b\n\n  a  \nc", {{u"a", 1}, {u"c", 2}, {u"#b", 20001}, {u"b", 20001}}},
      {u"甲\r乙\r\n\r\n丙\n", {{u"甲", 1}, {u"乙", 2}, {u"丙", 3}, {u"", 20001}}},
      {u"\t中国 \n中\n中国", {{u"中国", 1}, {u"中", 2}}},
      {u"", {{u"a", 20001}, {u"", 20001}}},
      {u"b\nab\na\n", {{u"a", 3}, {u"ab", 2}, {u"b", 1}, {u"abc", 20001}}},
  };
  for (const Case& c : cases) {
    SentenceCharacterRanks ranks = SentenceCharacterRanks::FromText(c.text);
    for (const auto& [text, rank] : c.ranks) {
      EXPECT_EQ(ranks.GetRank(text), rank) << std::string(text.begin(), text.end());
    }
  }
}

TEST(SentenceCharacterRanks, TakesTheTopRanks) {
  SentenceCharacterRanks ranks = SentenceCharacterRanks::FromText(u"c\nb\na\nd");
  // Counts of zero or less give an empty set, and a count beyond the list gives the whole list.
  EXPECT_TRUE(ranks.TakeTop(0).empty());
  EXPECT_TRUE(ranks.TakeTop(-5).empty());
  EXPECT_EQ(ranks.TakeTop(2), (std::unordered_set<std::u16string>{u"c", u"b"}));
  EXPECT_EQ(ranks.TakeTop(99).size(), 4U);
}

TEST(SentenceCharacterRanks, DefaultRanksTwentyThousandCharactersByFrequency) {
  const SentenceCharacterRanks& ranks = SentenceCharacterRanks::Default();
  EXPECT_EQ(&ranks, &SentenceCharacterRanks::Default());
  ASSERT_EQ(ranks.Size(), 20000U);
  auto top = ranks.TakeTop(20000);
  EXPECT_EQ(top.size(), 20000U);
  for (const std::u16string& text : top) {
    // Sizes are in UTF-16 units, so a character outside the Basic Multilingual Plane counts as 2.
    ASSERT_TRUE(text.size() == 1 || text.size() == 2);
  }
  EXPECT_LE(ranks.GetRank(u"的"), 50);
  EXPECT_LE(ranks.GetRank(u"一"), 3);
  EXPECT_LT(ranks.GetRank(u"是"), ranks.GetRank(u"龘"));
  EXPECT_LT(ranks.GetRank(u"国"), 200);
  EXPECT_EQ(ranks.GetRank(u"中国"), 20001);
  EXPECT_EQ(ranks.GetRank(u""), 20001);
  EXPECT_EQ(ranks.GetRank(u"a"), 20001);
}

}  // namespace
}  // namespace tolvane::core
