/*
 * Checks how neural scores are blended with the beam's own scores and what a session does with the
 * blended order. The first two tests call RankSentenceNeural directly on hand-built states and
 * look at the combined scores, the rank groups and the refused input. The last test goes the whole
 * way: a list is delivered to a session, NeuralRequest hands out the texts to score, and
 * ApplyNeural takes the scores back and reorders the displayed list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/sentence/input/sentence_composition_session.h"
#include "core/table/keys/virtual_keys.h"
#include "sentence_composition_fixture.h"

namespace tolvane::core {
namespace {

using testing::Deliver;
using testing::SentenceOf;
using testing::TypeUnits;

// The learned part is set on the state after it is built and is not added to `score`, so a caller
// passes a score that already contains it.
SentenceBeamState Scored(std::u16string text, double score, double learned = 0,
                         std::uint64_t maxRank = 1) {
  auto state = SentenceOf({{u"ab", std::move(text)}}, SentenceBeamState::kComposed, maxRank, score);
  state.learnedScore = learned;
  return state;
}

// Ranks come back in their new order, best first, so a candidate is found by its index and not by
// its position. A missing index fails the test, but the 0 lets the remaining cases run.
double CombinedOf(const std::vector<SentenceNeuralRank>& ranks, std::uint64_t index) {
  for (const auto& r : ranks) {
    if (r.index == index)
      return r.score;
  }
  ADD_FAILURE() << "no rank for " << index;
  return 0;
}

TEST(RankSentenceNeural, WeighsTheNeuralScoreByTheLengthOfTheBaseSentence) {
  struct Case {
    const char* name;
    std::vector<SentenceBeamState> candidates;
    std::vector<double> neural;
    std::vector<double> combined;
  };
  // In the first case the learned 1 is taken out of 10 before weighing and added back whole: 0.7 *
  // 9 + 0.3 * 2 + 1 = 7.9. In the other two cases both candidates get the same factor, 0.3 or
  // 0.84, although their lengths differ, since the first candidate sets it.
  const Case cases[] = {
      {"four-cluster base",
       {Scored(u"一二三四", 10, 1), Scored(u"一二", 5)},
       {2, 4},
       {0.7 * 9 + 0.3 * 2 + 1, 0.85 * 5 + 0.15 * 4}},
      {"one-cluster base", {Scored(u"一", -1), Scored(u"二三", -2)}, {1, 2}, {-1 + 0.3, -2 + 0.6}},
      {"eight-cluster base",
       {Scored(u"一二三四五六七八", -1), Scored(u"一", -2)},
       {1, 2},
       {-1 + 0.84, -2 + 1.68}},
  };
  for (const auto& c : cases) {
    const auto ranks = RankSentenceNeural(c.candidates, c.neural, false);
    ASSERT_EQ(ranks.size(), c.combined.size()) << c.name;
    for (std::size_t i = 0; i < c.combined.size(); ++i) {
      EXPECT_NEAR(CombinedOf(ranks, i), c.combined[i], 1e-12) << c.name << " " << i;
    }
  }
}

TEST(RankSentenceNeural, KeepsRankGroupsUnlessAdjustable) {
  // The beam scores are equal, so the neural 100 alone would put the second first; its maxRank of
  // 2 against 1 holds it back.
  const std::vector<SentenceBeamState> ranked = {Scored(u"甲", 0, 0, 1), Scored(u"乙", 0, 0, 2)};
  const std::vector<double> favourSecond = {0, 100};
  EXPECT_EQ(RankSentenceNeural(ranked, favourSecond, false).front().index, 0u);

  // Two words, also with maxRank 2: with the last argument true this one may pass the better rank
  // group.
  auto twoWords = SentenceOf({{u"a", u"乙"}, {u"b", u"丙"}}, SentenceBeamState::kComposed, 2, 0);
  const std::vector<SentenceBeamState> adjustable = {Scored(u"甲", 0, 0, 1), twoWords};
  EXPECT_EQ(RankSentenceNeural(adjustable, favourSecond, true).front().index, 1u);

  const std::vector<double> wrongCount = {1};
  const std::vector<double> notFinite = {0, std::nan("")};
  EXPECT_THROW(RankSentenceNeural(ranked, wrongCount, false), std::invalid_argument);
  EXPECT_THROW(RankSentenceNeural(ranked, notFinite, false), std::invalid_argument);
}

TEST(SentenceCompositionSession, AppliesOneRerankPerGeneration) {
  SentenceCompositionSession session;
  TypeUnits(session, u"ab");
  std::vector<SentenceBeamState> list;
  for (int i = 0; i < 7; ++i)
    list.push_back(Scored({static_cast<char16_t>(u'一' + i)}, -i));
  ASSERT_TRUE(Deliver(session, list));
  // Once the highlight has moved, no request is offered, so a late score cannot reorder the list
  // under the user.
  ASSERT_TRUE(session.ControlKey(core::kVirtualKeyDown, false, 5, false, true).handled);
  EXPECT_FALSE(session.NeuralRequest()) << "the user moved the highlight";

  SentenceCompositionSession fresh;
  TypeUnits(fresh, u"ab");
  ASSERT_TRUE(Deliver(fresh, list));
  const auto request = fresh.NeuralRequest();
  ASSERT_TRUE(request);
  // Only five of the seven candidates are sent for scoring, so `scores` below needs five values.
  ASSERT_EQ(request->texts.size(), 5u);

  // A NaN is refused with false instead of an exception, and the request stays usable: the next
  // call applies it.
  const std::vector<double> withNan = {0, 0, 0, 0, std::nan("")};
  EXPECT_FALSE(fresh.ApplyNeural(*request, withNan, false));
  const std::vector<double> scores = {0, 0, 0, 0, 100};
  ASSERT_TRUE(fresh.ApplyNeural(*request, scores, false));
  EXPECT_EQ(fresh.display.List().front().text, list[4].text);
  EXPECT_EQ(fresh.neuralText, list[4].text);
  EXPECT_EQ(fresh.highlight, 0u);
  // The two candidates that were not scored stay in the list.
  EXPECT_EQ(fresh.display.List().size(), 7u);
  EXPECT_FALSE(fresh.ApplyNeural(*request, scores, false)) << "already re-ranked";
}

}  // namespace
}  // namespace tolvane::core
