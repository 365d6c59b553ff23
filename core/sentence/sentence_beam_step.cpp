/*
 * Scores a state extended by the word of one edge, then turns that score into a full state as a
 * separate step. GrowSentenceBeam computes only numbers and the advanced model and matcher states;
 * BuildGrownSentenceBeamState later adds text, hash, last tokens and word end, so it must be given
 * the same state and edge the growth was made from. AdvanceSentenceBeam runs the two in turn.
 * MakeSentenceStartState gives the hash seed and history that later steps extend.
 */
#include "core/sentence/sentence_beam_step.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/sentence/sentence_boundary_arena.h"
#include "core/sentence/sentence_learned_walk.h"
#include "platform/text/utf16_code_points.h"

namespace tolvane::core {
namespace {

// Four units at a time: a unit is a surrogate when its top five bits are 11011, that is when
// its lane of (x & mask) ^ surrogate is zero, which the borrow test below finds.
bool HasSurrogate(std::u16string_view text) {
  constexpr std::uint64_t kMask = 0xF800F800F800F800ull;
  constexpr std::uint64_t kSurrogate = 0xD800D800D800D800ull;
  constexpr std::uint64_t kLaneOne = 0x0001000100010001ull;
  constexpr std::uint64_t kLaneTop = 0x8000800080008000ull;
  std::size_t at = 0;
  for (; at + 4 <= text.size(); at += 4) {
    std::uint64_t units = 0;
    // Copied rather than read through a cast pointer, since the text need not be aligned for
    // 64-bit reads. The order of the lanes does not matter to the test.
    std::memcpy(&units, text.data() + at, sizeof(units));
    const std::uint64_t lanes = (units & kMask) ^ kSurrogate;
    // The unit 0xDC00 is masked to 0xD800, so its lane is 0, and 0 - 1 sets the top bit that
    // ~lanes shows was clear. For 0x0061 the lane is 0xD800, whose own top bit is set, so it is
    // not counted. A borrow leaves a lane only when that lane is zero, so it cannot cause a false
    // hit.
    if (((lanes - kLaneOne) & ~lanes & kLaneTop) != 0)
      return true;
  }
  for (; at < text.size(); ++at) {
    if ((text[at] & 0xF800) == 0xD800)
      return true;
  }
  return false;
}

// What the language model in transition form makes of a word after the state's tokens: the
// sum of each token's log-probability plus the token bonus.
double TransitionModel(const SentenceBeamState& state, const SentenceLexiconCandidate& word,
                       const SentenceTransition& transition, double tokenBonus) {
  double model = 0;
  // The pair slides along as views, without copying tokens. The first token is scored after the
  // state's two tokens, the second after the state's last token and the word's first.
  std::u16string_view older = state.olderToken;
  std::u16string_view last = state.lastToken;
  for (const std::u16string& token : word.tokens) {
    model += transition(older, last, token) + tokenBonus;
    older = last;
    last = token;
  }
  return model;
}

// The supplement phrases' score of the word's tokens, advancing the matcher `state`.
double SupplementSum(const SentenceLexiconCandidate& word, const SentenceSupplementStep& supplement,
                     std::int32_t& state) {
  double sum = 0;
  // Without a supplement the matcher state stays as it was.
  if (!supplement)
    return sum;
  for (const std::u16string& token : word.tokens) {
    const auto [next, value] = supplement(state, token);
    state = next;
    sum += value;
  }
  return sum;
}

// For an edge of the first rank: takes the word's rank cost from `model` and gives the bonus
// of a whole word; 0 for any other edge.
double FirstRankTerms(const SentenceEdge& edge, const SentenceLexiconCandidate& word,
                      double rankCostWeight, double wholeWordBonus, double& model) {
  // With a weight of 0.5, a lexical cost of 2 and a model of -4, a first-rank edge leaves the
  // model at -5. The cost changes `model` in place, while the bonus is returned apart from it.
  if (edge.rank != 0)
    return 0;
  // The first rank costs nothing: log 1 is 0.
  model -= rankCostWeight * (word.rank == 1 ? 0.0 : word.LexicalCost());
  // A word marked frequentSingle earns the bonus only through its shortest code; other words of
  // one token need just a whole edge.
  const bool whole =
      edge.whole && word.tokens.size() == 1 && (word.shortestCode || !word.frequentSingle);
  return whole ? wholeWordBonus : 0;
}

}  // namespace

SentenceBeamState MakeSentenceStartState(const SentenceHistoryTransition* history) {
  SentenceBeamState start;
  if (history != nullptr)
    start.lmHistory = history->begin;
  start.textHash = kSentenceTextHashSeed;
  // 0 says that the text is known to hold no surrogate, so each step has to examine only the word
  // it adds.
  start.textSurrogates = 0;
  return start;
}

SentenceWordModel SentenceWordModelOf(const SentenceLmHistory& begin,
                                      const SentenceLexiconCandidate& word,
                                      const SentenceHistoryTransition& history, double tokenBonus) {
  // The history is a copy that each step advances, so `begin` can serve other words too. A word
  // without tokens gives 0 and `begin` itself.
  SentenceWordModel result{0, begin};
  for (const std::u16string& token : word.tokens)
    result.model += history.step(result.history, token) + tokenBonus;
  return result;
}

SentenceBeamGrowth GrowSentenceBeam(const SentenceBeamState& state, const SentenceEdge& edge,
                                    const SentenceTransition& transition, double rankCostWeight,
                                    double tokenBonus, double wholeWordBonus,
                                    const SentenceSupplementStep& supplement,
                                    const SentenceHistoryTransition* history,
                                    double optimalCodeWeight, SentenceLearningQuery* learning,
                                    std::u16string_view raw, const SentenceWordModel* known) {
  // The transition is required even with a history, although it is then not called.
  if (!transition || edge.candidate == nullptr) {
    throw std::invalid_argument("Sentence edge and transition are required");
  }
  const SentenceLexiconCandidate& word = *edge.candidate;
  // The word model is read where it lies, and the growth made with every field at once: a copy
  // of the model, or a growth cleared before it is filled, costs more than the rest of the step.
  double model = 0;
  const SentenceLmHistory* lmHistory = &state.lmHistory;
  // Declared outside the branch because `known` and `lmHistory` may point into it until the growth
  // is built.
  SentenceWordModel computed;
  if (history != nullptr) {
    if (known == nullptr) {
      computed = SentenceWordModelOf(state.lmHistory, word, *history, tokenBonus);
      known = &computed;
    }
    model = known->model;
    lmHistory = &known->history;
  } else {
    model = TransitionModel(state, word, transition, tokenBonus);
  }
  std::int32_t supplementState = state.supplementState;
  const double supplementSum = SupplementSum(word, supplement, supplementState);
  // Must run before the growth is made: it lowers `model` by the rank cost, so that cost enters
  // both modelScore and score. The bonus enters score alone.
  const double bonus = FirstRankTerms(edge, word, rankCostWeight, wholeWordBonus, model);
  // Direct means that one whole edge makes up the entire sentence so far: a state that already has
  // a word end can only grow into a composed one. Direct ranks are capped at kNoDirectRank, so the
  // narrowing cast below cannot overflow.
  const bool direct = state.boundary == nullptr && edge.whole;
  // The state's score and learned score stand in for the growth's, set below: a growth given
  // mostly zeros would be cleared first.
  SentenceBeamGrowth next{state.score,
                          state.modelScore + model,
                          state.supplementScore + supplementSum,
                          state.learnedScore,
                          0,
                          state.confidenceBonus,
                          state.lengthBonus,
                          std::max(state.maxRank, word.rank),
                          *lmHistory,
                          supplementState,
                          direct ? SentenceBeamState::kDirect : SentenceBeamState::kComposed,
                          direct ? static_cast<std::int32_t>(std::min<std::uint64_t>(
                                       word.rank, static_cast<std::uint64_t>(kNoDirectRank)))
                                 : kNoDirectRank};
  // Gathered in lengthBonus and not added to score here. A weight of 0.25 and a code of 4 add 1.
  if (edge.rank == 0 && word.optimalCode && word.tokens.size() == 1) {
    next.lengthBonus += optimalCodeWeight * static_cast<double>(edge.codeLength);
  }
  const bool learns = learning != nullptr && learning->snapshot && !learning->snapshot->empty();
  // `next` goes in with its length bonus already updated, but with score and learnedScore still
  // those of `state`. Without a filled snapshot the learned score is carried over, and its change
  // below is 0.
  const double learned = learns
                             ? SentenceLearnedThrough(state, word.text, next, edge, learning, raw)
                             : state.learnedScore;
  next.learnedScore = learned;
  // learnedScore is a running total, so only its change is added; adding all of it would count
  // earlier words again. From a score of -10, a model of -4, a supplement of 0.5, a bonus of 1 and
  // a learned score going from 1.5 to 2 give -12.
  next.score = state.score + model + supplementSum + bonus + (learned - state.learnedScore);
  return next;
}

SentenceBeamState GrownSentenceBeamState(const SentenceBeamState& state, const SentenceEdge& edge,
                                         const SentenceBeamGrowth& growth,
                                         double longWordIsolationFactor) {
  SentenceBeamState next;
  BuildGrownSentenceBeamState(state, edge, growth, longWordIsolationFactor, next);
  return next;
}

// The candidate is read without a check, relying on GrowSentenceBeam having rejected an edge
// without one. `next` must not be `state` itself, whose fields are still read after `next` has
// been partly written.
void BuildGrownSentenceBeamState(const SentenceBeamState& state, const SentenceEdge& edge,
                                 const SentenceBeamGrowth& growth, double longWordIsolationFactor,
                                 SentenceBeamState& next) {
  const SentenceLexiconCandidate& word = *edge.candidate;
  next.score = growth.score;
  next.modelScore = growth.modelScore;
  next.supplementScore = growth.supplementScore;
  next.text = MakeSentenceText(state.text, word.text);
  next.textHash = ExtendSentenceTextHash(state.TextHash(), word.text);
  // A negative mark stays negative, and a 1 stays 1 without scanning the word. Only a state marked
  // 0 needs the scan.
  next.textSurrogates = state.textSurrogates < 0                               ? std::int8_t{-1}
                        : state.textSurrogates == 1 || HasSurrogate(word.text) ? std::int8_t{1}
                                                                               : std::int8_t{0};
  // The last two model tokens: the word's own, then those the state ended with.
  const std::size_t count = word.tokens.size();
  // After a state ending in X, Y, the word A, B, C leaves B, C and the word A leaves Y, A. A word
  // without tokens leaves X, Y.
  next.lastToken = count >= 1 ? word.tokens[count - 1] : state.lastToken;
  next.olderToken =
      count >= 2 ? word.tokens[count - 2] : (count == 1 ? state.lastToken : state.olderToken);
  next.supplementState = growth.supplementState;
  next.maxRank = growth.maxRank;
  next.lmHistory = growth.lmHistory;
  next.learnedScore = growth.learnedScore;
  next.prefixLearnedScore = growth.prefixLearnedScore;
  next.confidenceBonus = growth.confidenceBonus;
  next.lengthBonus = growth.lengthBonus;
  // The growth has no field for the prior, evidence and neural scores, so a step passes them on
  // from `state` unchanged.
  next.priorScore = state.priorScore;
  next.evidenceScore = state.evidenceScore;
  next.kind = growth.kind;
  next.directRank = growth.directRank;
  next.neuralScore = state.neuralScore;
  SentenceBoundary boundary;
  // Reads the text set above, so the end includes the new word.
  boundary.textEnd = next.text.size();
  boundary.codeEnd = edge.end;
  boundary.learnedScore = growth.learnedScore;
  boundary.lengthBonus = growth.lengthBonus;
  // A factor of 1 or more turns the relief off. Below 1, a word of one token gets it on any edge
  // after the first rank, but on a first-rank edge only with its optimal code.
  boundary.isolationRelief = longWordIsolationFactor < 1 && word.tokens.size() == 1 &&
                             (word.optimalCode || edge.rank != 0);
  boundary.codeLength = static_cast<std::uint32_t>(edge.codeLength);
  // From here on the state has a word end, which is what keeps later growths from being direct.
  next.boundary = MakeSentenceBoundary(std::move(boundary), state.boundary);
}

SentenceBeamState AdvanceSentenceBeam(const SentenceBeamState& state, const SentenceEdge& edge,
                                      const SentenceTransition& transition, double rankCostWeight,
                                      double tokenBonus, double wholeWordBonus,
                                      const SentenceSupplementStep& supplement,
                                      const SentenceHistoryTransition* history,
                                      double optimalCodeWeight, double longWordIsolationFactor,
                                      SentenceLearningQuery* learning, std::u16string_view raw) {
  // No word model is passed, so with a history it is computed anew on each call.
  const SentenceBeamGrowth growth =
      GrowSentenceBeam(state, edge, transition, rankCostWeight, tokenBonus, wholeWordBonus,
                       supplement, history, optimalCodeWeight, learning, raw);
  return GrownSentenceBeamState(state, edge, growth, longWordIsolationFactor);
}

}  // namespace tolvane::core
