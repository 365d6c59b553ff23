/*
 * Turns beam states into learning candidates: the linked chain of word boundaries becomes a
 * forward list, and one value is picked from the two scores. The span version does this state by
 * state and keeps their order.
 */
#include "core/sentence/sentence_learning_view.h"

#include <algorithm>
#include <cmath>

namespace tolvane::core {

// LearningCandidate passes the kind on unchanged, so both types must number the kinds alike.
static_assert(SentenceLearningCandidate::kDirect == SentenceBeamState::kDirect &&
              SentenceLearningCandidate::kComposed == SentenceBeamState::kComposed);

SentenceLearningBoundaries LearningBoundaries(const SentenceBeamState& state) {
  SentenceLearningBoundaries boundaries;
  for (const SentenceBoundary* b = state.boundary.get(); b; b = b->previous.get()) {
    boundaries.push_back(
        {static_cast<std::int32_t>(b->codeEnd), static_cast<std::int32_t>(b->textEnd)});
  }
  // The chain starts at the last word, so ends collected as 5, 3, 1 become 1, 3, 5.
  std::reverse(boundaries.begin(), boundaries.end());
  return boundaries;
}

SentenceLearningCandidate LearningCandidate(const SentenceBeamState& state) {
  return {state.kind, state.text.String(), LearningBoundaries(state),
          std::isnan(state.neuralScore) ? state.score : state.neuralScore, state.learnedScore};
}

std::vector<SentenceLearningCandidate> LearningCandidates(std::span<const SentenceBeamState> list) {
  std::vector<SentenceLearningCandidate> candidates;
  candidates.reserve(list.size());
  for (const SentenceBeamState& state : list)
    candidates.push_back(LearningCandidate(state));
  return candidates;
}

}  // namespace tolvane::core
