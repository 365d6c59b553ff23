#pragma once

// The whole-sentence decode: the beam over the lattice of a raw code, finished sentences joined
// with the direct candidates of the whole code, ranked and trimmed. When the raw code only grew
// or shrank by letters since the previous result, that result's lattice is reused.

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string_view>

#include "core/sentence/sentence_beam_state.h"
#include "core/sentence/sentence_beam_step.h"
#include "core/sentence/sentence_lattice_result.h"
#include "core/sentence/sentence_lattice_settings.h"
#include "core/sentence/sentence_lexicon.h"

namespace tolvane::core {

// The isolation penalty of a finished sentence, from its text alone (the state gives the text
// and its hash) or from its state; the latter is also told the text penalty just found for it.
using SentenceTextPenalty = std::function<double(const SentenceBeamState&)>;
using SentenceStatePenalty = std::function<double(const SentenceBeamState&, double textPenalty)>;

// Composed sentences kept in the candidate list next to the direct candidates.
inline constexpr std::size_t kSentenceComposedCandidates = 5;

// Every function object but `transition` may be empty and then adds nothing; with `history` the
// model is asked through it. A raw code without letters, or a locked prefix whose code does not
// begin it, gives an empty result. Throws std::runtime_error "Sentence decode canceled" on a
// stop request, std::invalid_argument "Sentence transition scorer is required" and
// std::length_error "Sentence candidate count exceeds protocol capacity"; errors of the building
// blocks and function objects pass through. `previous` and its shared buckets never change.
SentenceLatticeResult DecodeSentenceLattice(
    const SentenceLexicon& lexicon, std::u16string_view raw, const SentenceTransition& transition,
    const SentenceLatticeSettings& settings, const SentenceTextPenalty& textPenalty,
    const SentenceSupplementStep& supplement, const SentenceLatticeResult* previous,
    const SentenceHistoryTransition* history, SentenceLearningQuery* learning,
    const SentenceStatePenalty& statePenalty, const SentenceLockedPrefix* locked,
    const std::stop_token& stop);

}  // namespace tolvane::core
