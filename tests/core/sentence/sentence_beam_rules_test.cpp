#include "core/sentence/sentence_beam_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/sentence/sentence_beam_bucket.h"
#include "core/sentence/sentence_beam_pending_bucket.h"
#include "core/sentence/sentence_beam_step.h"

namespace tolvane::core {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

const std::vector<double> kScores = {kNaN, -kNaN, kInfinity, -kInfinity, 0.0,  -0.0, 1.5,
                                     -1.5, 1e300, -1e-300,   4.9e-324,   -2.0, 2.0};

int Sign(int value) {
  return (value > 0) - (value < 0);
}

TEST(SentenceBeamRulesTest, ScoreOrderKeyAgreesWithTheScoreComparison) {
  for (const double a : kScores) {
    for (const double b : kScores) {
      SCOPED_TRACE(testing::Message() << a << " vs " << b);
      const std::uint64_t x = SentenceScoreOrderKey(a);
      const std::uint64_t y = SentenceScoreOrderKey(b);
      EXPECT_EQ(Sign(CompareSentenceScores(a, b)), x < y ? -1 : (x > y ? 1 : 0));
    }
  }
}

// Retracting the last units of a text from its hash gives the hash of the text without them,
// for every split, surrogates and the extreme units too.
TEST(SentenceBeamRulesTest, RetractedTextHashIsThatOfThePrefix) {
  using namespace std::string_view_literals;
  for (const std::u16string_view text : {u"我们是中国人"sv, u"a\U00020000\uFFFF\u0000b"sv}) {
    const std::uint64_t whole = ExtendSentenceTextHash(kSentenceTextHashSeed, text);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      EXPECT_EQ(RetractSentenceTextHash(whole, text.substr(cut)),
                ExtendSentenceTextHash(kSentenceTextHashSeed, text.substr(0, cut)))
          << "cut at " << cut;
    }
  }
}

double FlatTransition(std::u16string_view, std::u16string_view, std::u16string_view) {
  return -1.0;
}

// A pending bucket trims its growths exactly as a full bucket trims the states they make, also
// for NaN, infinite and signed-zero scores and ties broken by maxRank and text, and for
// buckets both below and above the size from which it sorts by counting.
TEST(SentenceBeamRulesTest, PendingTrimMatchesTheFullBucket) {
  std::vector<SentenceLexiconCandidate> words;
  for (std::size_t i = 0; i < kScores.size() * 8; ++i) {
    SentenceLexiconCandidate word;
    word.text = std::u16string(1, static_cast<char16_t>(u'甲' + i));
    word.tokens = {word.text};
    word.rank = 1;
    words.push_back(word);
  }
  const SentenceBeamState parent = MakeSentenceStartState(nullptr);
  for (const bool byScore : {true, false}) {
    for (const std::uint64_t width : {1u, 5u, 20u, 70u, 1000u}) {
      SCOPED_TRACE(testing::Message() << "byScore " << byScore << " width " << width);
      SentencePendingBucket pending;
      SentenceBeamBucket full;
      std::vector<SentenceBeamState> sorted;  // by comparison, none learned: no extras
      for (std::size_t i = 0; i < words.size(); ++i) {
        const SentenceEdge edge{&words[i], 2, 0, false, 2, false};
        SentenceBeamGrowth growth =
            GrowSentenceBeam(parent, edge, FlatTransition, 0, 0, 0, {}, nullptr, 0, nullptr, u"ab");
        growth.score = kScores[i % kScores.size()];
        growth.maxRank = 1 + i / kScores.size() % 3;
        pending.Add(parent, ExtendSentenceTextHash(kSentenceTextHashSeed, parent.text), edge,
                    growth);
        full.Add(GrownSentenceBeamState(parent, edge, growth, 1.0));
        sorted.push_back(GrownSentenceBeamState(parent, edge, growth, 1.0));
      }
      std::sort(sorted.begin(), sorted.end(),
                byScore ? SentenceBeforeByScore : SentenceBeforeByRank);
      sorted.resize(std::min<std::size_t>(sorted.size(), width));
      SentenceBeamBucket trimmed;
      pending.LimitInto(trimmed, width, byScore, true, 1.0);
      full.Limit(width, byScore, true);
      ASSERT_EQ(trimmed.states.size(), full.states.size());
      ASSERT_EQ(full.states.size(), sorted.size());
      for (std::size_t i = 0; i < full.states.size(); ++i) {
        EXPECT_EQ(trimmed.states[i].text, full.states[i].text) << i;
        EXPECT_EQ(full.states[i].text, sorted[i].text) << i;
      }
      EXPECT_EQ(trimmed.truncated, full.truncated);
    }
  }
}

}  // namespace
}  // namespace tolvane::core
