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
#include "platform/text/utf16_code_points.h"

namespace tolvane::core {
namespace {

constexpr double kConfidenceStart = 9;     // confidence scores up to here earn nothing
constexpr double kConfidenceSlope = 0.25;  // reaches the full bonus four points later
constexpr double kConfidenceUnit = 0.075;
constexpr double kConfidenceMaximum = 0.75;

// Unit offsets of the code points of `text`, and whether it holds no unpaired surrogate.
struct CodePointStarts {
  std::vector<std::size_t> starts;
  std::ptrdiff_t lastInvalid = -1;  // offset of the last unpaired surrogate

  bool ValidFrom(std::size_t offset) const {
    return lastInvalid < static_cast<std::ptrdiff_t>(offset);
  }
};

// Fills `scan`, reusing its storage.
void ScanCodePoints(std::u16string_view text, CodePointStarts& scan) {
  scan.starts.clear();
  scan.lastInvalid = -1;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = 1;
    const std::uint32_t point = platform::CodePointAt(text, at, length);
    if (length == 1 && (platform::IsHighSurrogate(point) || platform::IsLowSurrogate(point))) {
      scan.lastInvalid = static_cast<std::ptrdiff_t>(at);
    }
    scan.starts.push_back(at);
    at += length;
  }
}

double ConfidenceBonus(double confidence) {
  const double ramp = std::clamp((confidence - kConfidenceStart) * kConfidenceSlope, 0.0, 1.0);
  return std::min(std::max(confidence, 0.0) * ramp * kConfidenceUnit, kConfidenceMaximum);
}

// Every query of the snapshot scores only codes it holds or proper prefixes of them, so one
// ordered lookup rules out the three queries for most fragments.
bool MayScoreCode(const SentenceLearningSnapshot& snapshot, std::u16string_view code) {
  const auto it = snapshot.tables.lower_bound(code);
  return it != snapshot.tables.end() && it->first.starts_with(code);
}

// MayScoreCode of the spans of one raw code under one snapshot, and the snapshot's answers for
// fragments under one snapshot and policy, remembered: the learning walk asks the same spans and
// fragments for every state and edge of a decode, and the next key's decode asks most fragments
// again. Used by one thread.
class CodeSpanMemo {
 public:
  static constexpr std::size_t kLongestRaw = 256;  // longer raw codes are asked directly

  // Prepares the memo for `raw` under `learning`'s snapshot; false when the raw code is too long.
  bool Bind(const SentenceLearningQuery& learning, std::u16string_view raw) {
    if (raw.size() > kLongestRaw)
      return false;
    // A live weak pointer to the same address is the same snapshot.
    const bool sameSnapshot = learning.snapshot.get() == bound_ && !snapshot_.expired();
    if (!sameSnapshot || !SameSentenceText(learning.policy, policy_)) {
      snapshot_ = learning.snapshot;
      bound_ = learning.snapshot.get();
      policy_.assign(learning.policy);
      raw_.clear();
      width_ = 0;
      if (answers_.empty())
        answers_.resize(kAnswerSlots);
      ++generation_;  // forgets every answer
    }
    if (width_ == 0 || !SameSentenceText(raw, raw_)) {
      raw_.assign(raw);
      width_ = raw.size() + 1;
      spans_.assign(width_ * width_, kUnknown);
    }
    return true;
  }

  // What the snapshot answers for a fragment `text` of `code` after `context`.
  struct Answers {
    double prefix = 0;
    double score = 0;
    double confidence = 0;  // asked only when score is positive
    std::uint64_t hash = 0;
    std::uint64_t generation = 0;  // the memo's generation when stored; 0 for none
    std::size_t codeSize = 0;
    std::size_t textSize = 0;
    std::u16string key;  // code, text and context one after the other
  };
  const Answers& Ask(const SentenceLearningSnapshot& snapshot, std::u16string_view code,
                     std::u16string_view text, std::u16string_view context) {
    std::uint64_t hash = ExtendSentenceTextHash(kSentenceTextHashSeed, code);
    hash = ExtendSentenceTextHash(hash ^ code.size(), text);
    hash = ExtendSentenceTextHash(hash ^ text.size(), context);
    Answers& slot = answers_[SentenceTextSlot(hash, kAnswerSlots - 1)];
    const std::u16string_view key = slot.key;
    if (slot.generation == generation_ && slot.hash == hash && slot.codeSize == code.size() &&
        slot.textSize == text.size() && key.size() == code.size() + text.size() + context.size() &&
        SameSentenceText(key.substr(0, code.size()), code) &&
        SameSentenceText(key.substr(code.size(), text.size()), text) &&
        SameSentenceText(key.substr(code.size() + text.size()), context)) {
      return slot;
    }
    slot.generation = 0;  // not valid should a query throw
    slot.prefix = snapshot.prefixScore(policy_, code, text, context);
    slot.score = snapshot.score(policy_, code, text, context);
    slot.confidence = slot.score > 0 ? snapshot.confidenceScore(policy_, code, text, context) : 0.0;
    slot.hash = hash;
    slot.codeSize = code.size();
    slot.textSize = text.size();
    slot.key.assign(code);
    slot.key += text;
    slot.key += context;
    slot.generation = generation_;
    return slot;
  }

  bool MayScore(const SentenceLearningSnapshot& snapshot, std::size_t start, std::size_t end) {
    std::int8_t& known = spans_[start * width_ + end];
    if (known == kUnknown)
      known = MayScoreCode(snapshot, std::u16string_view(raw_).substr(start, end - start)) ? 1 : 0;
    return known == 1;
  }

 private:
  static constexpr std::int8_t kUnknown = -1;
  static constexpr std::size_t kAnswerSlots = 4096;  // a power of two
  std::weak_ptr<const SentenceLearningSnapshot> snapshot_;
  const SentenceLearningSnapshot* bound_ = nullptr;
  std::u16string raw_;
  std::u16string policy_;
  std::vector<Answers> answers_;
  std::uint64_t generation_ = 0;
  std::size_t width_ = 0;
  std::vector<std::int8_t> spans_;
};

// A fragment of the sentence ending with the new word, and what it is asked with.
struct LearnedFragment {
  std::u16string_view code;
  std::u16string_view text;
  std::u16string_view context;
  double earlier;  // learned score of the word end where the fragment begins
};

// Raises the prefix score and confidence bonus of `next`; returns the learned sum through this
// fragment, minus infinity when it has no score. With a memo the snapshot's answers come from
// it.
double ScoreFragment(const SentenceLearningSnapshot& snapshot, SentenceLearningQuery& learning,
                     const LearnedFragment& fragment, SentenceBeamGrowth& next,
                     CodeSpanMemo* memo) {
  const auto& [code, text, context, earlier] = fragment;
  double prefix = 0;
  double score = 0;
  double confidence = 0;
  if (memo != nullptr) {
    const CodeSpanMemo::Answers& answers = memo->Ask(snapshot, code, text, context);
    prefix = answers.prefix;
    score = answers.score;
    confidence = answers.confidence;
  } else {
    prefix = snapshot.prefixScore(learning.policy, code, text, context);
    score = snapshot.score(learning.policy, code, text, context);
    if (score > 0)
      confidence = snapshot.confidenceScore(learning.policy, code, text, context);
  }
  if (prefix > 0) {
    next.prefixLearnedScore = std::max(next.prefixLearnedScore, prefix);
    learning.used = true;
  }
  if (score <= 0)
    return -std::numeric_limits<double>::infinity();
  learning.used = true;
  next.confidenceBonus = std::max(next.confidenceBonus, ConfidenceBonus(confidence));
  return score + earlier;
}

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
    std::memcpy(&units, text.data() + at, sizeof(units));
    const std::uint64_t lanes = (units & kMask) ^ kSurrogate;
    if (((lanes - kLaneOne) & ~lanes & kLaneTop) != 0)
      return true;
  }
  for (; at < text.size(); ++at) {
    if ((text[at] & 0xF800) == 0xD800)
      return true;
  }
  return false;
}

// The word ends a learning walk from one state can reach, latest first: those whose text end
// lies within the fragment limit of the state's text end. Remembered for the last state asked
// about, since the search grows each state along several edges in a row. Used by one thread.
class ReachableWordEnds {
 public:
  struct End {
    std::uint64_t textEnd;
    std::uint64_t codeEnd;
    double learnedScore;
  };

  const std::vector<End>& Of(const SentenceBeamState& state) {
    if (state.boundary != boundary_ || state.text.size() != textSize_) {
      boundary_ = state.boundary;
      textSize_ = state.text.size();
      ends_.clear();
      const std::uint64_t reach =
          textSize_ > kSentenceLearnedFragmentLimit ? textSize_ - kSentenceLearnedFragmentLimit : 0;
      for (const SentenceBoundary* b = boundary_.get(); b != nullptr && b->textEnd >= reach;
           b = b->previous.get()) {
        ends_.push_back({b->textEnd, b->codeEnd, b->learnedScore});
      }
      // The sentence start counts as a word end with text end, code end and learned score 0.
      reachesStart_ = reach == 0;
    }
    return ends_;
  }
  bool ReachesStart() const { return reachesStart_; }

 private:
  std::shared_ptr<const SentenceBoundary> boundary_;  // held, so that the address stays its own
  std::size_t textSize_ = 0;
  std::vector<End> ends_;
  bool reachesStart_ = true;
};

// Whether the text of a state holds a surrogate: as the state knows it, else remembered for the
// last state asked about (see ReachableWordEnds). Used by one thread.
class TextSurrogates {
 public:
  bool Of(const SentenceBeamState& state) {
    if (state.textSurrogates >= 0)
      return state.textSurrogates == 1;
    if (state.boundary == nullptr)
      return HasSurrogate(state.text);  // a start state, whose text no word end tells apart
    if (state.boundary != boundary_ || state.text.size() != textSize_) {
      boundary_ = state.boundary;
      textSize_ = state.text.size();
      has_ = HasSurrogate(state.text);
    }
    return has_;
  }

 private:
  std::shared_ptr<const SentenceBoundary> boundary_;  // held, so that the address stays its own
  std::size_t textSize_ = 0;
  bool has_ = false;
};

// The last units of the state's text followed by the word: all that a fragment of up to the
// limit and the two units of context before it can take. `start` is where they begin in the
// whole new text.
struct TextTail {
  std::u16string_view units;
  std::size_t start;
};

TextTail TailOf(std::u16string_view text, std::u16string_view word) {
  thread_local std::u16string tail;
  const std::size_t size = text.size() + word.size();
  const std::size_t start =
      size > kSentenceLearnedFragmentLimit + 2 ? size - kSentenceLearnedFragmentLimit - 2 : 0;
  if (start >= text.size()) {
    tail.assign(word.substr(start - text.size()));
  } else {
    tail.assign(text.substr(start));
    tail += word;
  }
  return {tail, start};
}

// ApplyLearning for texts without surrogates, where code points are code units: the walk over
// the word ends stops at the first fragment longer than the limit. The new text is the state's
// text followed by `word`, of which only the tail is read.
double ApplyLearningByUnits(const SentenceBeamState& state, std::u16string_view word,
                            SentenceBeamGrowth& next, const SentenceEdge& edge,
                            SentenceLearningQuery& learning, std::u16string_view raw) {
  const SentenceLearningSnapshot& snapshot = *learning.snapshot;
  thread_local CodeSpanMemo memo;
  const bool memoised = memo.Bind(learning, raw);
  thread_local ReachableWordEnds reachable;
  const std::uint64_t codeEnd = std::min<std::uint64_t>(edge.end, raw.size());
  const std::uint64_t size = state.text.size() + word.size();
  const TextTail tail = TailOf(state.text, word);
  double best = state.learnedScore;
  const auto visit = [&](std::uint64_t textEnd, std::uint64_t wordCodeEnd, double earlier) {
    if (size - textEnd > kSentenceLearnedFragmentLimit)
      return false;
    const std::uint64_t codeStart = std::min<std::uint64_t>(wordCodeEnd, codeEnd);
    const std::u16string_view code = raw.substr(codeStart, codeEnd - codeStart);
    if (memoised ? memo.MayScore(snapshot, codeStart, codeEnd) : MayScoreCode(snapshot, code)) {
      const std::uint64_t contextStart = textEnd >= 2 ? textEnd - 2 : 0;
      const LearnedFragment fragment{
          code, tail.units.substr(textEnd - tail.start),
          tail.units.substr(contextStart - tail.start, textEnd - contextStart), earlier};
      best = std::max(
          best, ScoreFragment(snapshot, learning, fragment, next, memoised ? &memo : nullptr));
    }
    return true;
  };
  for (const ReachableWordEnds::End& end : reachable.Of(state)) {
    if (!visit(end.textEnd, end.codeEnd, end.learnedScore))
      return best;
  }
  if (reachable.ReachesStart())
    visit(0, 0, 0);
  return best;
}

// Learned scores of the fragments that end with the new word, one per earlier word end; returns
// the best learned sum S and updates the prefix score and confidence bonus of `next`. `text` is
// the whole new sentence text from unit `offset` on, cut where no surrogate pair is split; with
// an offset the walk gives up, returning nothing, when it needs a unit before the cut (what it
// did by then it does again over the whole text, which changes nothing).
std::optional<double> ApplyLearning(const SentenceBeamState& state, std::u16string_view text,
                                    std::uint64_t offset, SentenceBeamGrowth& next,
                                    const SentenceEdge& edge, SentenceLearningQuery& learning,
                                    std::u16string_view raw) {
  const SentenceLearningSnapshot& snapshot = *learning.snapshot;
  thread_local CodePointStarts points;
  ScanCodePoints(text, points);
  thread_local CodeSpanMemo memo;
  const bool memoised = memo.Bind(learning, raw);
  const std::uint64_t codeEnd = std::min<std::uint64_t>(edge.end, raw.size());
  double best = state.learnedScore;
  // The sentence start counts as a word end with text end, code end and learned score 0.
  for (const SentenceBoundary* boundary = state.boundary.get();;
       boundary = boundary->previous.get()) {
    const std::uint64_t textEnd = boundary ? boundary->textEnd : 0;
    if (textEnd < offset)
      return std::nullopt;
    const std::uint64_t end = textEnd - offset;  // within `text`
    const std::uint64_t codeStart =
        std::min<std::uint64_t>(boundary ? boundary->codeEnd : 0, codeEnd);
    const auto first = std::lower_bound(points.starts.begin(), points.starts.end(), end);
    const std::size_t fragmentPoints = static_cast<std::size_t>(points.starts.end() - first);
    if (points.ValidFrom(end) && fragmentPoints > kSentenceLearnedFragmentLimit)
      break;
    const std::u16string_view code = raw.substr(codeStart, codeEnd - codeStart);
    if (memoised ? memo.MayScore(snapshot, codeStart, codeEnd) : MayScoreCode(snapshot, code)) {
      const std::size_t firstIndex = static_cast<std::size_t>(first - points.starts.begin());
      if (textEnd != 0 && firstIndex < 2 && offset > 0)
        return std::nullopt;  // the context begins before the cut
      const std::size_t contextStart =
          textEnd == 0 ? 0 : points.starts[firstIndex >= 2 ? firstIndex - 2 : 0];
      const LearnedFragment fragment{code, text.substr(end),
                                     text.substr(contextStart, end - contextStart),
                                     boundary ? boundary->learnedScore : 0};
      best = std::max(
          best, ScoreFragment(snapshot, learning, fragment, next, memoised ? &memo : nullptr));
    }
    if (boundary == nullptr)
      break;
  }
  return best;
}

// The units a walk over code points reads from the end of a text: the fragment limit, one code
// point that exceeds it and two of context, each of up to two units.
constexpr std::uint64_t kPointTailUnits = 2 * (kSentenceLearnedFragmentLimit + 3);

// ApplyLearning of the state's text followed by `word`, which holds surrogates: over the tail
// the walk reads, and over the whole text only when the tail does not suffice.
double ApplyLearningByPoints(const SentenceBeamState& state, std::u16string_view word,
                             SentenceBeamGrowth& next, const SentenceEdge& edge,
                             SentenceLearningQuery& learning, std::u16string_view raw) {
  const std::u16string_view older = state.text;
  const std::uint64_t size = older.size() + word.size();
  const auto unit = [&](std::uint64_t at) {
    return at < older.size() ? older[at] : word[at - older.size()];
  };
  std::uint64_t from = size > kPointTailUnits ? size - kPointTailUnits : 0;
  if (from > 0 && platform::IsLowSurrogate(unit(from)) && platform::IsHighSurrogate(unit(from - 1)))
    --from;  // keeps the pair whole
  thread_local std::u16string text;
  if (from >= older.size()) {
    text.assign(word.substr(from - older.size()));
  } else {
    text.assign(older.substr(from));
    text += word;
  }
  if (const std::optional<double> best =
          ApplyLearning(state, text, from, next, edge, learning, raw)) {
    return *best;
  }
  text.assign(older);
  text += word;
  return *ApplyLearning(state, text, 0, next, edge, learning, raw);
}

// What the language model in transition form makes of a word after the state's tokens: the
// sum of each token's log-probability plus the token bonus.
double TransitionModel(const SentenceBeamState& state, const SentenceLexiconCandidate& word,
                       const SentenceTransition& transition, double tokenBonus) {
  double model = 0;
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
  if (!supplement)
    return sum;
  for (const std::u16string& token : word.tokens) {
    const auto [next, value] = supplement(state, token);
    state = next;
    sum += value;
  }
  return sum;
}

// The best learned sum of the state's text followed by `word`, raising the prefix score and
// confidence bonus of `next`; the state's own without a non-empty snapshot.
double LearnedThrough(const SentenceBeamState& state, std::u16string_view word,
                      SentenceBeamGrowth& next, const SentenceEdge& edge,
                      SentenceLearningQuery* learning, std::u16string_view raw) {
  if (learning == nullptr || !learning->snapshot || learning->snapshot->empty())
    return state.learnedScore;
  thread_local TextSurrogates surrogates;
  if (HasSurrogate(word) || surrogates.Of(state))
    return ApplyLearningByPoints(state, word, next, edge, *learning, raw);
  return ApplyLearningByUnits(state, word, next, edge, *learning, raw);
}

}  // namespace

SentenceBeamState MakeSentenceStartState(const SentenceHistoryTransition* history) {
  SentenceBeamState start;
  if (history != nullptr)
    start.lmHistory = history->begin;
  start.textHash = kSentenceTextHashSeed;
  start.textSurrogates = 0;
  return start;
}

SentenceWordModel SentenceWordModelOf(const SentenceLmHistory& begin,
                                      const SentenceLexiconCandidate& word,
                                      const SentenceHistoryTransition& history, double tokenBonus) {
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
  if (!transition || edge.candidate == nullptr) {
    throw std::invalid_argument("Sentence edge and transition are required");
  }
  const SentenceLexiconCandidate& word = *edge.candidate;
  SentenceBeamGrowth next;
  next.supplementState = state.supplementState;
  next.confidenceBonus = state.confidenceBonus;
  double model = 0;
  if (history != nullptr) {
    const SentenceWordModel scored =
        known != nullptr ? *known
                         : SentenceWordModelOf(state.lmHistory, word, *history, tokenBonus);
    model = scored.model;
    next.lmHistory = scored.history;
  } else {
    next.lmHistory = state.lmHistory;
    model = TransitionModel(state, word, transition, tokenBonus);
  }
  const double supplementSum = SupplementSum(word, supplement, next.supplementState);
  double bonus = 0;
  if (edge.rank == 0) {
    model -= rankCostWeight * word.LexicalCost();
    if (edge.whole && word.tokens.size() == 1 && (word.shortestCode || !word.frequentSingle)) {
      bonus = wholeWordBonus;
    }
  }
  const double learned = LearnedThrough(state, word.text, next, edge, learning, raw);
  next.learnedScore = learned;
  next.score = state.score + model + supplementSum + bonus + (learned - state.learnedScore);
  next.modelScore = state.modelScore + model;
  next.supplementScore = state.supplementScore + supplementSum;
  next.lengthBonus = state.lengthBonus;
  if (edge.rank == 0 && word.optimalCode && word.tokens.size() == 1) {
    next.lengthBonus += optimalCodeWeight * static_cast<double>(edge.codeLength);
  }
  next.maxRank = std::max(state.maxRank, word.rank);
  const bool direct = state.boundary == nullptr && edge.whole;
  next.kind = direct ? SentenceBeamState::kDirect : SentenceBeamState::kComposed;
  next.directRank = direct ? static_cast<std::int32_t>(std::min<std::uint64_t>(
                                 word.rank, static_cast<std::uint64_t>(kNoDirectRank)))
                           : kNoDirectRank;
  return next;
}

SentenceBeamState GrownSentenceBeamState(const SentenceBeamState& state, const SentenceEdge& edge,
                                         const SentenceBeamGrowth& growth,
                                         double longWordIsolationFactor) {
  SentenceBeamState next;
  BuildGrownSentenceBeamState(state, edge, growth, longWordIsolationFactor, next);
  return next;
}

void BuildGrownSentenceBeamState(const SentenceBeamState& state, const SentenceEdge& edge,
                                 const SentenceBeamGrowth& growth, double longWordIsolationFactor,
                                 SentenceBeamState& next) {
  const SentenceLexiconCandidate& word = *edge.candidate;
  next.score = growth.score;
  next.modelScore = growth.modelScore;
  next.supplementScore = growth.supplementScore;
  next.text = MakeSentenceText(state.text, word.text);
  next.textHash = ExtendSentenceTextHash(state.TextHash(), word.text);
  next.textSurrogates = state.textSurrogates < 0                               ? std::int8_t{-1}
                        : state.textSurrogates == 1 || HasSurrogate(word.text) ? std::int8_t{1}
                                                                               : std::int8_t{0};
  // The last two model tokens: the word's own, then those the state ended with.
  const std::size_t count = word.tokens.size();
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
  next.priorScore = state.priorScore;
  next.evidenceScore = state.evidenceScore;
  next.kind = growth.kind;
  next.directRank = growth.directRank;
  next.neuralScore = state.neuralScore;
  SentenceBoundary boundary;
  boundary.textEnd = next.text.size();
  boundary.codeEnd = edge.end;
  boundary.learnedScore = growth.learnedScore;
  boundary.lengthBonus = growth.lengthBonus;
  boundary.isolationRelief = longWordIsolationFactor < 1 && word.tokens.size() == 1 &&
                             (word.optimalCode || edge.rank != 0);
  boundary.codeLength = static_cast<std::uint32_t>(edge.codeLength);
  next.boundary = MakeSentenceBoundary(std::move(boundary), state.boundary);
}

SentenceBeamState AdvanceSentenceBeam(const SentenceBeamState& state, const SentenceEdge& edge,
                                      const SentenceTransition& transition, double rankCostWeight,
                                      double tokenBonus, double wholeWordBonus,
                                      const SentenceSupplementStep& supplement,
                                      const SentenceHistoryTransition* history,
                                      double optimalCodeWeight, double longWordIsolationFactor,
                                      SentenceLearningQuery* learning, std::u16string_view raw) {
  const SentenceBeamGrowth growth =
      GrowSentenceBeam(state, edge, transition, rankCostWeight, tokenBonus, wholeWordBonus,
                       supplement, history, optimalCodeWeight, learning, raw);
  return GrownSentenceBeamState(state, edge, growth, longWordIsolationFactor);
}

}  // namespace tolvane::core
