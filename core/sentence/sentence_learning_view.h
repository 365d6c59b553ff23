#pragma once

// The beam's sentences as the learning compares them.

#include <span>
#include <vector>

#include "core/learning/sentence_learning_candidate.h"
#include "core/sentence/sentence_beam_state.h"

namespace tolvane::core {

// The state's word ends, first word first.
SentenceLearningBoundaries LearningBoundaries(const SentenceBeamState& state);

// The state's kind, text, word ends, value (its neural score when scored, else its score) and
// learned score.
SentenceLearningCandidate LearningCandidate(const SentenceBeamState& state);

std::vector<SentenceLearningCandidate> LearningCandidates(std::span<const SentenceBeamState> list);

}  // namespace tolvane::core
