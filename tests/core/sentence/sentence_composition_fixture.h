#pragma once

// Sentence candidates spelled as words, and a way to hand a composition a decode result as the
// decode worker would.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/sentence/input/sentence_composition_session.h"

namespace tolvane::core::testing {

struct SentenceWord {
  std::u16string code;
  std::u16string text;
};

// A sentence of the words in order, with a word end after each; composed unless told otherwise.
SentenceBeamState SentenceOf(const std::vector<SentenceWord>& words,
                             std::int32_t kind = SentenceBeamState::kComposed,
                             std::uint64_t maxRank = 1, double score = 0);

// Decodes the composition's current request into `candidates` and applies the result.
bool Deliver(SentenceCompositionSession& session, std::vector<SentenceBeamState> candidates);

// Types each unit without automatic commit.
void TypeUnits(SentenceCompositionSession& session, std::u16string_view units);

}  // namespace tolvane::core::testing
