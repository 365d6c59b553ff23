#pragma once

// How states are ordered and how two states of the same text become one; shared by the buckets
// of full states and the pending buckets of the search, which must behave exactly alike.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace tolvane::core {

// −1 when score a goes first (the higher), 1 when b does, 0 when equal; NaN goes last.
inline int CompareSentenceScores(double a, double b) {
  const bool aNan = std::isnan(a);
  const bool bNan = std::isnan(b);
  if (aNan || bNan)
    return aNan == bNan ? 0 : (aNan ? 1 : -1);
  if (a > b)
    return -1;
  if (a < b)
    return 1;
  return 0;
}

// An integer that orders scores as CompareSentenceScores does: a smaller key goes first, equal
// scores (−0 and +0, any two NaN) have equal keys, NaN has the largest.
inline std::uint64_t SentenceScoreOrderKey(double score) {
  constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
  if (std::isnan(score))
    return ~std::uint64_t{0};
  if (score == 0)
    score = 0.0;  // −0 is the same score
  const auto bits = std::bit_cast<std::uint64_t>(score);
  // Ascending in the score, then flipped so that the higher score goes first.
  const std::uint64_t ascending = (bits & kSign) != 0 ? ~bits : bits | kSign;
  return ~ascending;
}

inline int CompareSentenceRanks(std::uint64_t a, std::uint64_t b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// The beam orders. By score: higher score, smaller maxRank, then `textLess`. By rank: smaller
// maxRank, higher score, then `textLess`.
template <class State, class TextLess>
bool SentenceStateBefore(const State& a, const State& b, bool byScore, const TextLess& textLess) {
  const int scores = CompareSentenceScores(a.score, b.score);
  const int ranks = CompareSentenceRanks(a.maxRank, b.maxRank);
  if (const int c = byScore ? scores : ranks; c != 0)
    return c < 0;
  if (const int c = byScore ? ranks : scores; c != 0)
    return c < 0;
  return textLess(a, b);
}

// log(exp(a) + exp(b)), exact when both are minus infinity.
inline double SentenceLogSum(double a, double b) {
  const double x = std::max(a, b);
  if (std::isinf(x) && x < 0)
    return x;
  return std::log(std::exp(a - x) + std::exp(b - x)) + x;
}

// Whether `next` takes the place of `held`, a state of the same text: a direct reading wins,
// else without learning the smaller maxRank (then the higher score), else the higher score plus
// prefix score. Ties keep the state that came first.
template <class State>
bool SentenceStateReplaces(const State& next, const State& held) {
  if (next.IsDirect() != held.IsDirect())
    return next.IsDirect();
  const auto learned = [](const State& s) {
    return s.learnedScore > 0 || s.prefixLearnedScore > 0;
  };
  if (!learned(next) && !learned(held)) {
    return next.maxRank < held.maxRank || (next.maxRank == held.maxRank && next.score > held.score);
  }
  return next.score + next.prefixLearnedScore > held.score + held.prefixLearnedScore;
}

// Merges `next` into `held` (same text): the kept one takes the log-sum of both model scores,
// both kinds and the smaller directRank.
template <class State>
void MergeSentenceState(State& held, State&& next) {
  const double model = SentenceLogSum(held.modelScore, next.modelScore);
  const auto kind = held.kind | next.kind;
  const auto directRank = std::min(held.directRank, next.directRank);
  if (SentenceStateReplaces(next, held))
    held = std::move(next);
  held.modelScore = model;
  held.kind = kind;
  held.directRank = directRank;
}

}  // namespace tolvane::core
