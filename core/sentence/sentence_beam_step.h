#pragma once

// One step of the sentence search: a state takes the word of an edge, scored by the language
// model, the lexical rank cost, a bonus per model token, supplement phrases and learned
// corrections.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core/learning/sentence_learning_snapshot.h"
#include "core/sentence/sentence_beam_state.h"
#include "core/sentence/sentence_edges.h"
#include "core/sentence/sentence_lm_history.h"

namespace tolvane::core {

// (older token, last token, next token) -> log-probability of the next token.
using SentenceTransition =
    std::function<double(std::u16string_view, std::u16string_view, std::u16string_view)>;
// (matcher state, token) -> {new state, score}; may be empty.
using SentenceSupplementStep =
    std::function<std::pair<std::int32_t, double>(std::int32_t, std::u16string_view)>;

// The language model in history form.
struct SentenceHistoryTransition {
  SentenceLmHistory begin;  // the history of a sentence start
  // Returns the token's log-probability and advances the history.
  std::function<double(SentenceLmHistory&, std::u16string_view)> step;
};

// The learning side of a decode, owned by the caller.
struct SentenceLearningQuery {
  std::shared_ptr<const SentenceLearningSnapshot> snapshot;  // may be null
  std::u16string policy;                                     // passed to every snapshot query
  bool used = false;  // set by the search when a learned score took part
};

// Learned fragments longer than this many code points are not looked up.
inline constexpr std::uint64_t kSentenceLearnedFragmentLimit = 16;

// The start state of a decode; its history is history->begin when given.
SentenceBeamState MakeSentenceStartState(const SentenceHistoryTransition* history);

// What one step makes of a state, without the text, tokens and word end it implies. The search
// scores every expansion this way and builds full states only for those its trim keeps; field
// names and meanings are those of SentenceBeamState.
struct SentenceBeamGrowth {
  double score = 0;
  double modelScore = 0;
  double supplementScore = 0;
  double learnedScore = 0;
  double prefixLearnedScore = 0;
  double confidenceBonus = 0;
  double lengthBonus = 0;
  std::uint64_t maxRank = 1;
  SentenceLmHistory lmHistory;
  std::int32_t supplementState = 0;
  std::int32_t kind = SentenceBeamState::kStart;
  std::int32_t directRank = kNoDirectRank;

  bool IsDirect() const { return (kind & SentenceBeamState::kDirect) != 0; }
};

// What the language model in history form makes of a word after `begin`: the sum of each
// token's log-probability plus the token bonus, and the history after the last token.
struct SentenceWordModel {
  double model = 0;
  SentenceLmHistory history;
};
SentenceWordModel SentenceWordModelOf(const SentenceLmHistory& begin,
                                      const SentenceLexiconCandidate& word,
                                      const SentenceHistoryTransition& history, double tokenBonus);

// The scores of appending the edge's word to `state`; AdvanceSentenceBeam is this followed by
// GrownSentenceBeamState. Same arguments, errors and learning side effects. With a history,
// `known` may give SentenceWordModelOf(state.lmHistory, word, *history, tokenBonus) already.
SentenceBeamGrowth GrowSentenceBeam(const SentenceBeamState& state, const SentenceEdge& edge,
                                    const SentenceTransition& transition, double rankCostWeight,
                                    double tokenBonus, double wholeWordBonus,
                                    const SentenceSupplementStep& supplement,
                                    const SentenceHistoryTransition* history,
                                    double optimalCodeWeight, SentenceLearningQuery* learning,
                                    std::u16string_view raw,
                                    const SentenceWordModel* known = nullptr);

// The full state of a growth of `state` along `edge`: its text, model tokens and new word end.
SentenceBeamState GrownSentenceBeamState(const SentenceBeamState& state, const SentenceEdge& edge,
                                         const SentenceBeamGrowth& growth,
                                         double longWordIsolationFactor);
// GrownSentenceBeamState written into `next`, a default-constructed state, in place.
void BuildGrownSentenceBeamState(const SentenceBeamState& state, const SentenceEdge& edge,
                                 const SentenceBeamGrowth& growth, double longWordIsolationFactor,
                                 SentenceBeamState& next);

// The state after appending the edge's word to `state`, which is not changed. Throws
// std::invalid_argument "Sentence edge and transition are required" for an empty transition or
// an edge without candidate; exceptions of the function objects and the snapshot pass through.
SentenceBeamState AdvanceSentenceBeam(const SentenceBeamState& state, const SentenceEdge& edge,
                                      const SentenceTransition& transition, double rankCostWeight,
                                      double tokenBonus, double wholeWordBonus,
                                      const SentenceSupplementStep& supplement,
                                      const SentenceHistoryTransition* history,
                                      double optimalCodeWeight, double longWordIsolationFactor,
                                      SentenceLearningQuery* learning, std::u16string_view raw);

}  // namespace tolvane::core
