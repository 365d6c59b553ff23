/*
 * Checks how beam states are ordered, merged, trimmed and shared, and how rare characters without
 * known neighbours are penalised. A bucket merges added states by text; Limit then sorts them,
 * cuts to a width and closes the bucket until the next Add. The history bucket wraps the same data
 * and copies it on the first write after sharing. Direct rank ordering is tested alone and through
 * Limit, where it decides what survives the cut. The last tests compute the isolation penalty for
 * whole texts and continued from a beginning.
 */
#include "core/sentence/sentence_beam_bucket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/sentence/sentence_isolation_penalty.h"
#include "sentence_model_fixture.h"

namespace tolvane::core {
namespace {

using testing::Random;

SentenceBeamState State(std::u16string text, double score, std::uint64_t maxRank = 1,
                        std::int32_t kind = SentenceBeamState::kComposed,
                        std::int32_t directRank = kNoDirectRank) {
  SentenceBeamState state;
  state.text = std::move(text);
  state.score = score;
  state.modelScore = score;
  state.maxRank = maxRank;
  state.kind = kind;
  state.directRank = directRank;
  return state;
}

// The rank serves as maxRank too and is cast to unsigned, so it must not be negative.
SentenceBeamState Direct(std::u16string text, double score, std::int32_t rank) {
  return State(std::move(text), score, static_cast<std::uint64_t>(rank), SentenceBeamState::kDirect,
               rank);
}

std::vector<std::u16string> Texts(const std::vector<SentenceBeamState>& states) {
  std::vector<std::u16string> texts;
  for (const auto& state : states)
    texts.push_back(state.text.String());
  return texts;
}

TEST(SentenceBeamOrderTest, ScoreRankAndTextBreakTies) {
  // NaN compares false both ways, which would break the strict weak order std::sort requires, so
  // the comparators must give it a fixed place. By score 丁 goes last; by rank it stays within rank
  // 1, behind 甲 and 甲乙.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<SentenceBeamState> states = {State(u"丁", nan), State(u"乙", -1, 2),
                                           State(u"甲乙", -1, 1), State(u"甲", -1, 1),
                                           State(u"丙", -0.5, 3)};
  std::sort(states.begin(), states.end(), SentenceBeforeByScore);
  EXPECT_EQ(Texts(states), (std::vector<std::u16string>{u"丙", u"甲", u"甲乙", u"乙", u"丁"}));
  std::sort(states.begin(), states.end(), SentenceBeforeByRank);
  EXPECT_EQ(Texts(states), (std::vector<std::u16string>{u"甲", u"甲乙", u"丁", u"乙", u"丙"}));
}

TEST(SentenceBeamBucketTest, MergesStatesOfOneText) {
  struct Case {
    const char* name;
    SentenceBeamState held;
    SentenceBeamState added;
    double keptScore;
    std::int32_t kind;
    std::int32_t directRank;
  };
  // The held state has the better rank and score, the added one the higher prefixLearnedScore.
  // Keeping -3 shows that prefix scores are compared ahead of rank and score once learning is
  // present.
  SentenceBeamState learnedLow = State(u"甲", -1, 1);
  learnedLow.learnedScore = 1;
  SentenceBeamState learnedHigh = State(u"甲", -3, 2);
  learnedHigh.prefixLearnedScore = 5;
  const Case cases[] = {
      {"direct wins", State(u"甲", -1), Direct(u"甲", -4, 2), -4, 3, 2},
      {"direct stays", Direct(u"甲", -4, 3), State(u"甲", -1), -4, 3, 3},
      {"smaller rank wins", State(u"甲", -1, 2), State(u"甲", -5, 1), -5, 2, kNoDirectRank},
      {"higher score on equal rank", State(u"甲", -2), State(u"甲", -1), -1, 2, kNoDirectRank},
      {"tie keeps the first", State(u"甲", -1), State(u"甲", -1), -1, 2, kNoDirectRank},
      {"learning compares prefix scores", learnedLow, learnedHigh, -3, 2, kNoDirectRank},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SentenceBeamBucket bucket;
    bucket.Add(c.held);
    bucket.Add(State(u"乙", -9));
    bucket.Add(c.added);
    ASSERT_EQ(bucket.states.size(), 2u);
    const SentenceBeamState& kept = bucket.states[0];
    EXPECT_DOUBLE_EQ(kept.score, c.keptScore);
    EXPECT_EQ(kept.kind, c.kind);
    EXPECT_EQ(kept.directRank, c.directRank);
    // Model scores are added as probabilities whichever state wins: -2 and -1 give log(e^-2 +
    // e^-1), about -0.687, above either one.
    EXPECT_NEAR(kept.modelScore,
                std::log(std::exp(c.held.modelScore) + std::exp(c.added.modelScore)), 1e-12);
  }
}

std::vector<SentenceBeamState> Ladder(std::size_t count) {
  std::vector<SentenceBeamState> states;
  for (std::size_t i = 0; i < count; ++i) {
    // Text i has i + 1 characters and score -i, so position equals rank by score and no two states
    // merge.
    states.push_back(State(std::u16string(i + 1, u'甲'), -static_cast<double>(i)));
  }
  return states;
}

TEST(SentenceBeamBucketTest, LimitTrimsOnceAndKeepsLearnedExtras) {
  struct Case {
    const char* name;
    std::uint64_t width;
    bool keepExtras;
    std::vector<std::size_t> learnedPrefix;  // positions (by score) with a learned prefix score
    std::size_t kept;
    bool truncated;
  };
  // Width 0 counts as 1. Extras are learned states directly behind the cut: with width 3 and
  // positions 3, 4 and 6 the run breaks at 5, so five states stay. Four extras are the most, so
  // width 2 keeps 6. In the last case nothing is lost, yet the bucket held more than its width and
  // reports truncated.
  const Case cases[] = {
      {"zero keeps one", 0, false, {}, 1, true},
      {"wide keeps all", 10, false, {}, 8, false},
      {"cut at width", 3, false, {}, 3, true},
      {"extras need the flag", 3, false, {3, 4}, 3, true},
      {"consecutive extras", 3, true, {3, 4, 6}, 5, true},
      {"at most four extras", 2, true, {2, 3, 4, 5, 6, 7}, 6, true},
      {"extras keep all yet truncated", 6, true, {6, 7}, 8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SentenceBeamState> states = Ladder(8);
    for (const std::size_t i : c.learnedPrefix)
      states[i].prefixLearnedScore = 1;
    SentenceBeamBucket bucket;
    // Added worst first, so the kept order can only come from the sort in Limit.
    for (auto it = states.rbegin(); it != states.rend(); ++it)
      bucket.Add(*it);
    bucket.Limit(c.width, true, c.keepExtras);
    ASSERT_EQ(bucket.states.size(), c.kept);
    for (std::size_t i = 0; i < c.kept; ++i)
      EXPECT_EQ(bucket.states[i].text, states[i].text);
    EXPECT_EQ(bucket.truncated, c.truncated);
    EXPECT_TRUE(bucket.limited);
    EXPECT_TRUE(bucket.index.empty());
    bucket.Limit(0, false, false);  // limited already: nothing changes
    EXPECT_EQ(bucket.states.size(), c.kept);
  }
}

TEST(SentenceBeamBucketTest, AddAfterLimitReopensTheIndex) {
  SentenceBeamBucket bucket;
  bucket.Add(State(u"甲", -1));
  bucket.Add(State(u"乙", -2));
  bucket.Limit(5, false, false);
  // Limit cleared the index, so Add has to rebuild it from the kept states; otherwise this 乙 would
  // not find the first and would become a third state. It merges in slot 1, and order by score
  // returns only with the next Limit.
  bucket.Add(State(u"乙", -0.5));
  EXPECT_FALSE(bucket.limited);
  ASSERT_EQ(bucket.states.size(), 2u);
  EXPECT_DOUBLE_EQ(bucket.states[1].score, -0.5);
  bucket.Limit(5, true, false);
  EXPECT_EQ(Texts(bucket.states), (std::vector<std::u16string>{u"乙", u"甲"}));
}

TEST(SentenceBeamBucketTest, LimitWithLearningKeepsDirectRankOrder) {
  SentenceBeamBucket bucket;
  SentenceBeamState learned = State(u"丙", -1);
  learned.learnedScore = 3;
  bucket.Add(Direct(u"乙", -0.5, 2));
  bucket.Add(learned);
  bucket.Add(Direct(u"甲", -2, 1));
  // Rank ordering has to come before the cut: cutting by score alone would keep 乙, but 甲 stays
  // although its score is the lowest.
  bucket.Limit(1, true, false);
  // Sorted by score: 乙, 丙, 甲; the best remaining direct value −0.5 beats 丙, so rank 1 first.
  EXPECT_EQ(Texts(bucket.states), std::vector<std::u16string>{u"甲"});
  EXPECT_TRUE(bucket.truncated);
}

TEST(SentenceHistoryBucketTest, WritesCopySharedData) {
  SentenceHistoryBucket first;
  EXPECT_TRUE(first.Empty());
  first.Add(State(u"甲", -1));
  first.Write().Limit(3, true, false);
  first.Write().limitedSinceAdd = true;
  // The copy shares one Data until a write. Adding to the copy gives it its own Data and clears
  // the limit flags there, while the first keeps its state and flags.
  SentenceHistoryBucket second = first;
  EXPECT_EQ(second.Read(), first.Read());
  second.Add(State(u"乙", -2));
  EXPECT_NE(second.Read(), first.Read());
  EXPECT_EQ(first.Read()->states.size(), 1u);
  EXPECT_TRUE(first.Read()->limitedSinceAdd);
  EXPECT_TRUE(first.Read()->limited);
  EXPECT_EQ(second.Read()->states.size(), 2u);
  EXPECT_FALSE(second.Read()->limitedSinceAdd);
  const SentenceHistoryBucket::Data* owned = second.Read();
  second.Add(State(u"丙", -3));
  EXPECT_EQ(second.Read(), owned);  // owned alone: written in place
}

TEST(SentenceDirectOrderingTest, DirectStatesKeepRankOrder) {
  struct Case {
    const char* name;
    std::vector<SentenceBeamState> states;
    bool useNeural;
    std::vector<std::u16string> order;
  };
  SentenceBeamState learnedA = State(u"A", -1);
  learnedA.learnedScore = 2;
  SentenceBeamState neuralRank2 = Direct(u"2", -9, 2);
  neuralRank2.neuralScore = 0;
  // Direct states are merged with the others in rank order. Without learned scores, positions
  // decide: rank 1 stands third, so A, second, goes ahead, then 1, then the 2 that waited, then B.
  // With a learned score, the best value among the remaining direct states counts: -0.5 beats A's
  // -1, so 1 leads despite its own -5.
  const Case cases[] = {
      {"incoming order decides",
       {Direct(u"2", -1, 2), State(u"A", -2), Direct(u"1", -3, 1), State(u"B", -4)},
       false,
       {u"A", u"1", u"2", u"B"}},
      {"learned: best remaining value decides",
       {learnedA, Direct(u"2", -0.5, 2), Direct(u"1", -5, 1), State(u"B", -6)},
       false,
       {u"1", u"2", u"A", u"B"}},
      {"neural score as value",
       {learnedA, neuralRank2, Direct(u"1", -5, 1)},
       true,
       {u"1", u"2", u"A"}},
      {"neural ignored unless asked",
       {learnedA, neuralRank2, Direct(u"1", -5, 1)},
       false,
       {u"A", u"1", u"2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SentenceBeamState> states = c.states;
    ApplySentenceDirectRankOrdering(states, c.useNeural);
    EXPECT_EQ(Texts(states), c.order);
  }
}

TEST(SentenceIsolationPenaltyTest, RareCharactersWithoutNeighbours) {
  const SentenceCharacterRank rank = [](std::u16string_view g) {
    return g == u"罕" || g == u"\U00020000" ? 5000 : (g == u"僻" ? 8000 : 10);
  };
  const SentenceBigramTest bigram = [](std::u16string_view a, std::u16string_view b) {
    return a == u"罕" && b == u"见";
  };
  auto relief = std::make_shared<SentenceBoundary>();
  relief->textEnd = 1;
  relief->isolationRelief = true;
  relief->codeLength = 4;
  // Boundaries link backwards: relief covers the first unit of the text, second the other two. In
  // 罕我僻 the factor 0.5 reaches 罕 only, giving 0.5 * 2 + 2 = 3; asking for a code length of 5 when
  // that word has 4 gives the full 4.
  SentenceBoundary second;
  second.previous = relief;
  second.textEnd = 3;
  struct Case {
    const char* name;
    std::u16string text;
    SentenceIsolationSettings settings;
    const SentenceBoundary* boundary;
    std::uint64_t minimumCodeLength;
    double penalty;
  };
  // The log scale multiplies the weight by ln(rank / threshold), so it starts at 0 on the
  // threshold; 8000 over 3000 gives about 1.96. Rank is looked up for whole clusters, so 罕 with a
  // combining mark gets 10, not 5000.
  const Case cases[] = {
      {"isolated rare", u"我罕", {3000, 2, false}, nullptr, 0, 2},
      {"observed neighbour", u"罕见", {3000, 2, false}, nullptr, 0, 0},
      {"two rare", u"僻我罕", {3000, 2, false}, nullptr, 0, 4},
      {"log scale", u"僻", {3000, 2, true}, nullptr, 0, 2 * std::log(8000.0 / 3000.0)},
      {"log scale at threshold", u"罕", {5000, 2, true}, nullptr, 0, 0},
      {"relief inside its word", u"罕我僻", {3000, 2, false}, &second, 4, 0.5 * 2 + 2},
      {"relief needs the code length", u"罕我僻", {3000, 2, false}, &second, 5, 4},
      {"no threshold", u"罕", {0, 2, false}, nullptr, 0, 0},
      {"no weight", u"罕", {3000, 0, false}, nullptr, 0, 0},
      {"rare beyond the plane", u"我\U00020000我", {3000, 2, false}, nullptr, 0, 2},
      {"a mark joins its character", u"罕\u0301我", {3000, 2, false}, nullptr, 0, 0},
      {"a lone surrogate stands alone", u"\xD840罕", {3000, 2, false}, nullptr, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(SentenceIsolationPenalty(c.text, rank, bigram, c.settings, c.boundary, 0.5,
                                              c.minimumCodeLength),
                     c.penalty);
  }
  EXPECT_DOUBLE_EQ(SentenceIsolationPenalty(u"罕", rank, {}, {}, nullptr, 1, 0), 0);
  // An absent rank function is an error, an absent pair test is not.
  EXPECT_THROW(SentenceIsolationPenalty(u"罕", {}, bigram, {}, nullptr, 1, 0),
               std::invalid_argument);
}

// Continuing the penalty of a text from any of its beginnings gives the whole text's penalty to
// the last bit, and the sum a longer text would continue from; characters beyond the BMP are
// clusters of two units.
TEST(SentenceIsolationPenaltyTest, ContinuedFromABeginningEqualsTheWholeText) {
  const std::vector<std::u16string> pool = {u"甲", u"乙", u"丙",         u"丁",
                                            u"戊", u"己", u"\U00020000", u"\U0002A6A5"};
  const auto index = [&](std::u16string_view g) {
    return static_cast<std::int32_t>(std::find(pool.begin(), pool.end(), g) - pool.begin());
  };
  // Ranks run from 2000 to 6900 in steps of 700, so with the threshold of 3000 甲 and 乙 are common
  // and the other six are rare.
  const SentenceCharacterRank rank = [&](std::u16string_view g) { return 2000 + 700 * index(g); };
  const SentenceBigramTest bigram = [&](std::u16string_view a, std::u16string_view b) {
    return (index(a) * 3 + index(b)) % 5 == 0;
  };
  Random random(7);
  for (int round = 0; round < 200; ++round) {
    const SentenceIsolationSettings settings{3000, 0.1 + 0.37 * static_cast<double>(round % 4),
                                             round % 2 == 0};
    std::u16string text;
    std::vector<std::size_t> ends;
    for (std::size_t n = 1 + random.Below(12); n > 0; --n) {
      text += pool[random.Below(pool.size())];
      // Ends of whole characters only; those beyond the BMP add two units, so no beginning cuts a
      // surrogate pair.
      ends.push_back(text.size());
    }
    ASSERT_TRUE(IsCodePointClusterText(text));
    const double whole = SentenceIsolationPenalty(text, rank, bigram, settings, nullptr, 1.0, 4);
    double wholeClosed = 0;
    EXPECT_EQ(ContinueSentenceIsolationPenalty(text, 0, 0, rank, bigram, settings, wholeClosed),
              whole);
    for (const std::size_t from : ends) {
      double closed = 0;
      // The penalty returned for the beginning is dropped and only closed is carried on, because
      // the last character may still gain a neighbour. 丙 alone (rank 3400) is charged, but 丙戊 is a
      // known pair, as 2 * 3 + 4 = 10 divides by 5, and that clears it.
      ContinueSentenceIsolationPenalty(text.substr(0, from), 0, 0, rank, bigram, settings, closed);
      double continuedClosed = 0;
      // Compared without tolerance, so the continued sum has to round exactly as the whole one
      // does. The last from is the full text, with no characters left to add.
      EXPECT_EQ(ContinueSentenceIsolationPenalty(text, from, closed, rank, bigram, settings,
                                                 continuedClosed),
                whole);
      EXPECT_EQ(continuedClosed, wholeClosed);
    }
  }
  EXPECT_TRUE(IsCodePointClusterText(u"罕\U00020000"));
  // Continuing relies on one code point per cluster; a combining mark, a lone surrogate or a
  // joiner breaks that and must be refused.
  for (const std::u16string_view joined : {u"罕\u0301", u"\xD840罕", u"a\u200D"})
    EXPECT_FALSE(IsCodePointClusterText(joined));
}

}  // namespace
}  // namespace tolvane::core
