#pragma once

// A sentence candidate as the learning compares it: its kind, its text, its word ends and its
// scores. The sentence engine describes its candidates this way; how it found them stays its own.

#include <cstdint>
#include <string>
#include <vector>

namespace tolvane::core {

// One word end of a candidate.
struct SentenceLearningBoundary {
  std::int32_t codeEnd = 0;
  std::int32_t textEnd = 0;
};

using SentenceLearningBoundaries = std::vector<SentenceLearningBoundary>;

struct SentenceLearningCandidate {
  // The kind bits: 0 for none, 1 one word covering the whole code, 2 composed.
  static constexpr std::int32_t kDirect = 1;
  static constexpr std::int32_t kComposed = 2;

  bool IsDirect() const { return (kind & kDirect) != 0; }

  std::int32_t kind = 0;
  std::u16string text;
  SentenceLearningBoundaries boundaries;  // first word first
  double value = 0;                       // the neural score when scored, else the search score
  double learnedScore = 0;                // the part of it the learned fragments gave
};

}  // namespace tolvane::core
