#pragma once

// The penalty for rare characters that stand alone, without a neighbour the model has seen.

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/sentence/sentence_beam_state.h"
#include "core/sentence/sentence_lattice_settings.h"

namespace tolvane::core {

using SentenceCharacterRank = std::function<std::int32_t(std::u16string_view)>;
using SentenceBigramTest = std::function<bool(std::u16string_view, std::u16string_view)>;

// Sum over the clusters of `text` ranked above the threshold with no observed bigram on either
// side; inside a word with isolationRelief and a code of at least `minimumCodeLength` units the
// penalty is multiplied by `factor`. Throws std::invalid_argument
// "Sentence character rank provider is required" when needed without a rank function.
double SentenceIsolationPenalty(std::u16string_view text, const SentenceCharacterRank& rank,
                                const SentenceBigramTest& bigram,
                                const SentenceIsolationSettings& settings,
                                const SentenceBoundary* boundary, double factor,
                                std::uint64_t minimumCodeLength);

// Whether every code point of `text` is a cluster of its own: a code point of the cluster class
// Other, which no rule joins to an Other neighbour (and no unpaired surrogate).
bool IsCodePointClusterText(std::u16string_view text);

// The plain penalty (no boundary, factor 1) of a text of code-point clusters, continued from its
// first `from` units, whose clusters but the last added up to `closed` (0 for `from` 0). Stores
// the same sum for the whole text in `closedOut`, so that a longer text can continue from it.
// The sums are added in the order SentenceIsolationPenalty adds them, so the result is the same
// to the last bit.
double ContinueSentenceIsolationPenalty(std::u16string_view text, std::size_t from, double closed,
                                        const SentenceCharacterRank& rank,
                                        const SentenceBigramTest& bigram,
                                        const SentenceIsolationSettings& settings,
                                        double& closedOut);

}  // namespace tolvane::core
