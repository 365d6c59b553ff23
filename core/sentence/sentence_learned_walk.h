#pragma once

// The learning side of one beam step: the learned corrections that score fragments of the
// sentence ending with a new word.

#include <string_view>

#include "core/sentence/sentence_beam_state.h"
#include "core/sentence/sentence_beam_step.h"
#include "core/sentence/sentence_edges.h"

namespace tolvane::core {

// The best learned sum of the state's text followed by `word`, the word of `edge`: the best,
// over the fragments that end with the word and begin at an earlier word end or the sentence
// start, of the fragment's learned score plus the learned score where it begins, and the state's
// own. Raises the prefix score and confidence bonus of `next` and sets learning->used when a
// learned score took part. The state's own without a non-empty snapshot. Fragments of more than
// kSentenceLearnedFragmentLimit code points are not asked about, unless an unpaired surrogate
// follows where they begin. Exceptions of the snapshot pass through.
double SentenceLearnedThrough(const SentenceBeamState& state, std::u16string_view word,
                              SentenceBeamGrowth& next, const SentenceEdge& edge,
                              SentenceLearningQuery* learning, std::u16string_view raw);

}  // namespace tolvane::core
