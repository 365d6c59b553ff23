#include "core/sentence/sentence_lattice_decode.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/sentence/sentence_beam_pending_bucket.h"
#include "core/sentence/sentence_beam_word_models.h"
#include "core/sentence/sentence_boundary_arena.h"
#include "core/sentence/sentence_edges.h"
#include "core/sentence/sentence_lexical_prior.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::core {
namespace {

constexpr std::uint64_t kAll = std::numeric_limits<std::uint64_t>::max();
constexpr std::size_t kFirstPriorStates = 5;
constexpr std::size_t kPrefetchStates = 4;

void ThrowIfStopped(const std::stop_token& stop) {
  if (stop.stop_requested())
    throw std::runtime_error("Sentence decode canceled");
}

bool HasLetter(std::u16string_view raw) {
  return std::any_of(raw.begin(), raw.end(), IsLetterUnit);
}

bool IsPlainLetters(std::u16string_view raw) {
  return std::all_of(raw.begin(), raw.end(), [](char16_t c) { return c >= u'a' && c <= u'z'; });
}

std::uint64_t LongestCode(const SentenceLexicon& lexicon, bool backquote) {
  std::uint64_t longest = lexicon.codeLengths.empty() ? 1 : lexicon.codeLengths.back();
  if (backquote && !lexicon.pinyinCodeLengths.empty())
    longest = std::max(longest, lexicon.pinyinCodeLengths.back());
  return longest;
}

// The copied boundary chain of a locked prefix, without learned scores.
std::shared_ptr<const SentenceBoundary> CopyBoundaries(const SentenceBoundary* boundary) {
  std::vector<const SentenceBoundary*> chain;
  for (; boundary != nullptr; boundary = boundary->previous.get())
    chain.push_back(boundary);
  std::shared_ptr<const SentenceBoundary> copied;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    auto next = std::make_shared<SentenceBoundary>(**it);
    next->previous = copied;
    next->learnedScore = 0;
    next->serial = 0;  // ends a text of its own
    copied = std::move(next);
  }
  return copied;
}

// The states a copy of `bucket` keeps after Limit(width, byScore, false), copying only those.
std::vector<SentenceBeamState> TopStates(const SentenceBeamBucket& bucket, std::uint64_t width,
                                         bool byScore) {
  const auto& states = bucket.states;
  const bool anyLearned =
      std::any_of(states.begin(), states.end(), [](const auto& s) { return s.learnedScore > 0; });
  const bool anyDirect =
      std::any_of(states.begin(), states.end(), [](const auto& s) { return s.IsDirect(); });
  if (bucket.limited || (anyLearned && anyDirect)) {
    SentenceBeamBucket top = bucket;
    top.Limit(width, byScore, false);
    return std::move(top.states);
  }
  const auto before = byScore ? SentenceBeforeByScore : SentenceBeforeByRank;
  std::vector<std::size_t> order(states.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  const std::size_t kept = std::min<std::size_t>(std::max<std::uint64_t>(width, 1), order.size());
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(kept), order.end(),
                    [&](std::size_t a, std::size_t b) { return before(states[a], states[b]); });
  std::vector<SentenceBeamState> top;
  top.reserve(kept);
  for (std::size_t i = 0; i < kept; ++i)
    top.push_back(states[order[i]]);
  return top;
}

// Fills `ends` with where each group of edges of one code length ends among `edges`; returns
// whether every group ends at one code position, which no other group ends at.
bool GroupEdges(const std::vector<SentenceEdge>& edges, std::vector<std::size_t>& ends) {
  ends.clear();
  bool own = true;
  for (std::size_t group = 0; group < edges.size();) {
    std::size_t end = group;
    for (; end < edges.size() && edges[end].codeLength == edges[group].codeLength; ++end)
      own = own && edges[end].end == edges[group].end;
    for (const std::size_t earlier : ends)
      own = own && edges[earlier - 1].end != edges[group].end;
    ends.push_back(end);
    group = end;
  }
  return own;
}

// The pending buckets of the decodes of one thread, kept from decode to decode so that their
// storage is allocated once: `pending` by position, `spare` the emptied ones.
struct PendingScratch {
  std::vector<SentencePendingBucket> pending;
  std::vector<SentencePendingBucket> spare;
  std::vector<std::uint64_t> textHashes;
  SentenceBeamWordModels wordModels;

  // Empties the buckets of the last decode, also one that ended by an exception.
  void Recycle() {
    for (SentencePendingBucket& bucket : pending) {
      if (!bucket.HasStorage())
        continue;  // moved to `spare` already, or never used
      bucket.Clear();
      spare.push_back(std::move(bucket));
    }
    pending.clear();
  }
};

PendingScratch& ThreadScratch() {
  thread_local PendingScratch scratch;
  return scratch;
}

class LatticeDecode {
 public:
  LatticeDecode(const SentenceLexicon& lexicon, const SentenceTransition& transition,
                const SentenceLatticeSettings& settings, const SentenceTextPenalty& textPenalty,
                const SentenceSupplementStep& supplement, const SentenceHistoryTransition* history,
                SentenceLearningQuery* learning, const SentenceStatePenalty& statePenalty,
                const std::stop_token& stop)
      : lexicon_(lexicon),
        transition_(transition),
        settings_(settings),
        textPenalty_(textPenalty),
        supplement_(supplement),
        history_(history),
        learning_(learning),
        statePenalty_(statePenalty),
        stop_(stop) {}

  SentenceLatticeResult Run(std::u16string raw, const SentenceLatticeResult* previous,
                            const SentenceLockedPrefix* locked);

 private:
  bool Reuse(const SentenceLatticeResult& previous, std::uint64_t maxLen);
  bool SameLearning(const SentenceLatticeResult& previous) const;
  void ReuseLearnedSteps(const SentenceLatticeResult& previous);
  void StartFresh(const SentenceLockedPrefix* locked);
  void NoteStep(std::uint64_t position, std::uint64_t end, bool usedBefore);
  SentenceBeamState StartState(const SentenceLockedPrefix* locked) const;
  std::vector<SentenceBeamState> DirectCandidates();
  void Expand(std::uint64_t from, std::uint64_t to);
  void ExpandStates(const SentenceHistoryBucket::Data& bucket, std::uint64_t position,
                    const std::vector<SentenceEdge>& edges, std::size_t first, std::size_t last);
  const SentenceHistoryBucket::Data* Trim(std::uint64_t position, bool byScore);
  SentencePendingBucket* PendingAt(std::uint64_t position);
  bool ByScoreAtPosition() const;
  SentenceBeamState Finish(SentenceBeamState state);
  void FinishList(std::vector<SentenceBeamState>& list);
  void KeepBestComposed(std::vector<SentenceBeamState>& list) const;
  void FinishCandidates(std::vector<SentenceBeamState> direct, SentenceLatticeResult& result);
  SentenceBeamGrowth Grow(const SentenceBeamState& state, const SentenceEdge& edge,
                          const SentenceWordModel* known = nullptr) const {
    return GrowSentenceBeam(state, edge, transition_, settings_.rankCostWeight,
                            settings_.tokenBonus, settings_.wholeWordBonus, supplement_, history_,
                            settings_.optimalCodeWeight, learning_, raw_, known);
  }
  SentenceBeamState Advance(const SentenceBeamState& state, const SentenceEdge& edge,
                            const SentenceWordModel* known = nullptr) const {
    return GrownSentenceBeamState(state, edge, Grow(state, edge, known),
                                  settings_.longWordIsolationFactor);
  }

  const SentenceLexicon& lexicon_;
  const SentenceTransition& transition_;
  const SentenceLatticeSettings& settings_;
  const SentenceTextPenalty& textPenalty_;
  const SentenceSupplementStep& supplement_;
  const SentenceHistoryTransition* history_;
  SentenceLearningQuery* learning_;
  const SentenceStatePenalty& statePenalty_;
  const std::stop_token& stop_;

  std::u16string raw_;
  bool backquote_ = false;
  std::uint64_t start_ = 0;
  std::int64_t minEnd_ = -1;
  bool expand_ = true;
  std::uint64_t expandFrom_ = 0;
  bool scoreOrder_ = false;
  std::vector<SentenceHistoryBucket> buckets_;
  // Expansions that end at each position, until the position is trimmed; spare_ keeps the
  // storage of those already trimmed for reuse.
  PendingScratch& scratch_ = ThreadScratch();
  std::vector<SentencePendingBucket>& pending_ = scratch_.pending;
  std::vector<SentencePendingBucket>& spare_ = scratch_.spare;
  std::vector<std::uint64_t>& textHashes_ = scratch_.textHashes;
  SentenceBeamWordModels& wordModels_ = scratch_.wordModels;
  std::vector<std::size_t> groupEnds_;  // of the edges of the position being expanded
  std::uint64_t expansions_ = 0;
  // With a non-empty snapshot: the smallest end of a learned step from each position.
  bool tracksLearning_ = false;
  std::vector<std::uint64_t> learnedEnds_;
};

// A lattice made without learned scores serves every decode without a snapshot; under a
// snapshot only one made under the same snapshot and policy does.
bool LatticeDecode::SameLearning(const SentenceLatticeResult& previous) const {
  if (!tracksLearning_)
    return !previous.learned;
  return previous.learningSnapshot.lock() == learning_->snapshot &&
         previous.learningPolicy == learning_->policy;
}

// Whether a learned score took part, as a fresh decode of the raw code would find it; the steps
// of a shorter code are those of the longer one that end within it. The flag also picks the
// order of each trim, but not in a lattice that can be reused: its steps take only first-rank
// candidates unless autoSelect is on (the long-code rule), so either every state has maxRank 1
// and both orders agree, or the order is by score anyway.
void LatticeDecode::ReuseLearnedSteps(const SentenceLatticeResult& previous) {
  const std::vector<std::uint64_t>& ends = previous.learnedStepEnds;
  const std::uint64_t length = raw_.size();
  if (length > previous.raw.size()) {
    learnedEnds_ = ends;
    learnedEnds_.resize(length, kNoLearnedStep);
    learning_->used = previous.learned;
    return;
  }
  learnedEnds_.assign(length, kNoLearnedStep);
  bool used = false;
  for (std::uint64_t q = 0; q < std::min<std::uint64_t>(ends.size(), length); ++q) {
    if (ends[q] <= length) {
      learnedEnds_[q] = ends[q];
      used = true;
    }
  }
  learning_->used = used;
}

bool LatticeDecode::Reuse(const SentenceLatticeResult& previous, std::uint64_t maxLen) {
  if (raw_.size() <= maxLen || previous.raw.size() <= maxLen || previous.history.empty() ||
      !IsPlainLetters(raw_) || !IsPlainLetters(previous.raw) || !SameLearning(previous)) {
    return false;
  }
  const std::uint64_t oldLength = previous.raw.size();
  const bool grows = raw_.size() > oldLength && raw_.starts_with(previous.raw);
  const bool shrinks = raw_.size() < oldLength && previous.raw.starts_with(raw_);
  if (!grows && !shrinks)
    return false;
  if (tracksLearning_)
    ReuseLearnedSteps(previous);
  if (grows) {
    buckets_ = previous.history;
    buckets_.resize(raw_.size() + 1);
    expandFrom_ = oldLength + 1 > maxLen ? oldLength + 1 - maxLen : 0;
    minEnd_ = static_cast<std::int64_t>(oldLength);
    return true;
  }
  buckets_.assign(previous.history.begin(),
                  previous.history.begin() + static_cast<std::ptrdiff_t>(raw_.size() + 1));
  expand_ = false;
  return true;
}

void LatticeDecode::StartFresh(const SentenceLockedPrefix* locked) {
  scratch_.Recycle();
  buckets_.assign(raw_.size() + 1, SentenceHistoryBucket{});
  if (learning_ != nullptr)
    learning_->used = false;
  learnedEnds_.assign(tracksLearning_ ? raw_.size() : 0, kNoLearnedStep);
  minEnd_ = -1;
  expand_ = true;
  buckets_[start_].Add(StartState(locked));
  expandFrom_ = start_;
}

// Records a step from `position` to `end` that took a learned score, if it did, and restores
// the flag of the steps before it.
void LatticeDecode::NoteStep(std::uint64_t position, std::uint64_t end, bool usedBefore) {
  if (learning_->used)
    learnedEnds_[position] = std::min(learnedEnds_[position], end);
  learning_->used = learning_->used || usedBefore;
}

SentenceBeamState LatticeDecode::StartState(const SentenceLockedPrefix* locked) const {
  SentenceBeamState state = MakeSentenceStartState(history_);
  if (locked == nullptr)
    return state;
  state.text = locked->text;
  state.textHash = ExtendSentenceTextHash(kSentenceTextHashSeed, state.text);
  state.textSurrogates = std::any_of(state.text.begin(), state.text.end(),
                                     [](char16_t unit) { return (unit & 0xF800) == 0xD800; })
                             ? 1
                             : 0;
  state.boundary = CopyBoundaries(locked->boundary.get());
  if (locked->boundary != nullptr)
    state.lengthBonus = locked->boundary->lengthBonus;
  const std::vector<std::uint64_t> starts = TextElementStarts(state.text);
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::uint64_t end = i + 1 < starts.size() ? starts[i + 1] : state.text.size();
    const std::u16string token(state.text.substr(starts[i], end - starts[i]));
    const double lp = history_ != nullptr ? history_->step(state.lmHistory, token)
                                          : transition_(state.olderToken, state.lastToken, token);
    state.score += lp + settings_.tokenBonus;
    if (supplement_) {
      const auto [next, value] = supplement_(state.supplementState, token);
      state.supplementState = next;
      state.score += value;
      state.supplementScore += value;
    }
    state.olderToken = std::move(state.lastToken);
    state.lastToken = token;
  }
  state.modelScore = state.score - state.supplementScore;
  return state;
}

std::vector<SentenceBeamState> LatticeDecode::DirectCandidates() {
  std::vector<SentenceBeamState> direct;
  if (start_ >= raw_.size())
    return direct;
  const auto* bucket = buckets_[start_].Trimmed(settings_.beamWidth, false);
  if (bucket == nullptr || bucket->states.empty())
    return direct;
  const std::u16string_view rest = std::u16string_view(raw_).substr(start_);
  for (SentenceEdge edge :
       SentenceEdges(lexicon_, rest, 0, settings_.autoSelect, -1, settings_.autoSelectMinimum,
                     settings_.singleCodeSpace, stop_)) {
    if (!edge.whole)
      continue;
    edge.end += start_;
    SentenceBeamState state = Advance(bucket->states.front(), edge);
    state.kind = SentenceBeamState::kDirect;
    state.directRank = static_cast<std::int32_t>(edge.candidate->rank);
    direct.push_back(std::move(state));
  }
  return direct;
}

bool LatticeDecode::ByScoreAtPosition() const {
  return backquote_ || settings_.autoSelect || (learning_ != nullptr && learning_->used);
}

// The pending bucket of a position whose full bucket holds no state yet; null when states are
// there already (they are then added in full, as the merge order requires). A bucket without
// storage takes a spare one's, and keeps it until trimmed, also while it holds no growth yet.
SentencePendingBucket* LatticeDecode::PendingAt(std::uint64_t position) {
  const SentenceHistoryBucket& holder = buckets_[position];
  if (!holder.Empty() && !holder.Read()->states.empty())
    return nullptr;
  SentencePendingBucket& pending = pending_[position];
  if (!pending.HasStorage() && !spare_.empty()) {
    pending = std::move(spare_.back());
    spare_.pop_back();
  }
  return &pending;
}

// TrimBucket, building the survivors of the position's pending expansions first.
const SentenceHistoryBucket::Data* LatticeDecode::Trim(std::uint64_t position, bool byScore) {
  SentenceHistoryBucket& holder = buckets_[position];
  if (position < pending_.size() && !pending_[position].Empty()) {
    SentenceHistoryBucket::Data& data = holder.Write();
    pending_[position].LimitInto(data, settings_.beamWidth, byScore, true,
                                 settings_.longWordIsolationFactor);
    data.limitedSinceAdd = true;
    spare_.push_back(std::move(pending_[position]));
    return &data;
  }
  return holder.Trimmed(settings_.beamWidth, byScore);
}

// Every state of a position takes every edge, the edges in groups of one code length. A pending
// bucket receives its growths state by state and, for one state, edge by edge; so when each group
// ends at a position of its own, every state takes all its edges in a row, which spares the
// learning walk all but one look at the state's word ends, and otherwise the groups come one
// after the other.
void LatticeDecode::Expand(std::uint64_t from, std::uint64_t to) {
  pending_.resize(raw_.size() + 1);
  for (std::uint64_t position = from; position < to; ++position) {
    const auto* bucket = Trim(position, ByScoreAtPosition());
    if (bucket == nullptr || bucket->states.empty())
      continue;
    const std::vector<SentenceEdge> edges =
        SentenceEdges(lexicon_, raw_, position, settings_.autoSelect, minEnd_,
                      settings_.autoSelectMinimum, settings_.singleCodeSpace, stop_);
    textHashes_.clear();
    for (const SentenceBeamState& state : bucket->states)
      textHashes_.push_back(state.TextHash());
    if (history_ != nullptr)
      wordModels_.Bind(bucket->states, edges.size());
    if (GroupEdges(edges, groupEnds_)) {
      ExpandStates(*bucket, position, edges, 0, edges.size());
    } else {
      std::size_t group = 0;
      for (const std::size_t groupEnd : groupEnds_) {
        ExpandStates(*bucket, position, edges, group, groupEnd);
        group = groupEnd;
      }
    }
  }
}

// Grows every state of the bucket at `position` along edges[first, last), state by state.
void LatticeDecode::ExpandStates(const SentenceHistoryBucket::Data& bucket, std::uint64_t position,
                                 const std::vector<SentenceEdge>& edges, std::size_t first,
                                 std::size_t last) {
  const std::size_t prefetched = std::min(kPrefetchStates, textHashes_.size());
  for (std::size_t e = first; e < last; ++e) {
    if (const SentencePendingBucket* pending = PendingAt(edges[e].end)) {
      for (std::size_t s = 0; s < prefetched; ++s)
        pending->Prefetch(textHashes_[s], edges[e]);
    }
  }
  for (std::size_t s = 0; s < bucket.states.size(); ++s) {
    const SentenceBeamState& state = bucket.states[s];
    for (std::size_t e = first; e < last; ++e) {
      ThrowIfStopped(stop_);
      const SentenceEdge& edge = edges[e];
      const SentenceWordModel* known =
          history_ != nullptr ? &wordModels_.Of(s, e, edge, *history_, settings_.tokenBonus)
                              : nullptr;
      const bool usedBefore = tracksLearning_ && learning_->used;
      if (tracksLearning_)
        learning_->used = false;
      if (SentencePendingBucket* pending = PendingAt(edge.end)) {
        // The slot is loaded a few states ahead, which hides the load behind their growths.
        if (s + kPrefetchStates < textHashes_.size())
          pending->Prefetch(textHashes_[s + kPrefetchStates], edge);
        pending->truncated = pending->truncated || bucket.truncated;
        pending->Add(state, textHashes_[s], edge, Grow(state, edge, known));
      } else {
        SentenceHistoryBucket& target = buckets_[edge.end];
        if (bucket.truncated)
          target.Write().truncated = true;
        target.Add(Advance(state, edge, known));
      }
      ++expansions_;
      if (tracksLearning_)
        NoteStep(position, edge.end, usedBefore);
    }
  }
}

SentenceBeamState LatticeDecode::Finish(SentenceBeamState state) {
  ThrowIfStopped(stop_);
  const std::u16string end(1, kSentenceEnd);
  double eos = 0;
  if (history_ != nullptr) {
    SentenceLmHistory copy = state.lmHistory;
    eos = history_->step(copy, end);
  } else {
    eos = transition_(state.olderToken, state.lastToken, end);
  }
  const double penalty = textPenalty_ ? textPenalty_(state) : 0.0;
  state.score += eos - penalty + state.lengthBonus;
  if (statePenalty_)
    state.score += penalty - statePenalty_(state, penalty);
  state.modelScore += eos - penalty;
  const double bonus = std::min(0.05 * state.supplementScore, 0.75) +
                       (state.IsDirect() ? 0.0 : state.confidenceBonus);
  state.evidenceScore = state.modelScore + std::min(bonus, 0.8);
  state.maxRank = std::max<std::uint64_t>(state.maxRank, 1);
  const bool severalWords = state.boundary != nullptr && state.boundary->previous != nullptr;
  if (state.learnedScore > 0 || ((backquote_ || settings_.autoSelect) && severalWords))
    scoreOrder_ = true;
  return state;
}

void LatticeDecode::FinishList(std::vector<SentenceBeamState>& list) {
  if (settings_.priorWeight > 0 && list.size() >= 2) {
    const SentenceLexicalPrior& prior = SentenceLexicalPrior::Embedded();
    for (std::size_t i = 0; i < std::min(list.size(), kFirstPriorStates); ++i) {
      ThrowIfStopped(stop_);
      list[i].priorScore = settings_.priorWeight * prior.Score(list[i].text);
      list[i].score += list[i].priorScore;
    }
    SentenceBeamBucket rebuilt;
    rebuilt.states.reserve(list.size());
    for (SentenceBeamState& state : list) {
      ThrowIfStopped(stop_);
      rebuilt.Add(std::move(state));
    }
    rebuilt.Limit(rebuilt.states.size(), scoreOrder_, false);
    list = std::move(rebuilt.states);
  }
  ApplySentenceDirectRankOrdering(list, true);
}

void LatticeDecode::KeepBestComposed(std::vector<SentenceBeamState>& list) const {
  std::vector<std::size_t> composed;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!list[i].IsDirect())
      composed.push_back(i);
  }
  if (composed.size() <= kSentenceComposedCandidates)
    return;
  std::stable_sort(composed.begin(), composed.end(),
                   [&](std::size_t a, std::size_t b) { return list[a].score > list[b].score; });
  std::vector<bool> keep(list.size(), true);
  for (std::size_t i = kSentenceComposedCandidates; i < composed.size(); ++i)
    keep[composed[i]] = false;
  std::vector<SentenceBeamState> kept;
  kept.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (keep[i])
      kept.push_back(std::move(list[i]));
  }
  list = std::move(kept);
}

// Fills the result's finals, top states and candidates from the last position and the direct
// readings of the whole code.
void LatticeDecode::FinishCandidates(std::vector<SentenceBeamState> direct,
                                     SentenceLatticeResult& result) {
  const auto* last = Trim(raw_.size(), ByScoreAtPosition());
  result.truncated = last != nullptr && last->truncated;
  result.learned = learning_ != nullptr && learning_->used;
  SentenceBeamBucket candidates;
  if (last != nullptr) {
    result.finals.reserve(last->states.size());
    candidates.states.reserve(last->states.size());
    for (const SentenceBeamState& state : last->states) {
      result.finals.push_back(Finish(state));
      candidates.Add(result.finals.back());
    }
  }
  result.top = TopStates(candidates, settings_.topCount, scoreOrder_);
  for (SentenceBeamState& state : direct) {
    const bool reached =
        last != nullptr &&
        std::any_of(last->states.begin(), last->states.end(), [&](const SentenceBeamState& s) {
          return s.IsDirect() && s.text == state.text;
        });
    if (!reached)
      candidates.Add(Finish(std::move(state)));
  }
  candidates.Limit(kAll, scoreOrder_, false);
  result.candidates = std::move(candidates.states);
  FinishList(result.top);
  FinishList(result.candidates);
  KeepBestComposed(result.candidates);
}

SentenceLatticeResult LatticeDecode::Run(std::u16string raw, const SentenceLatticeResult* previous,
                                         const SentenceLockedPrefix* locked) {
  raw_ = std::move(raw);
  scratch_.Recycle();
  SentenceBoundaryArena arena;
  const SentenceBoundaryArena::Scope boundaries(arena);
  SentenceLatticeResult result;
  // An undecodable code still answers for itself, so that the caller can tell the result is
  // the one for its request.
  result.raw = raw_;
  if (!HasLetter(raw_))
    return result;
  if (locked != nullptr) {
    const std::u16string code = NormalizeSentenceRaw(locked->code);
    if (code.empty() || !raw_.starts_with(code))
      return result;
    start_ = code.size();
  }
  if (previous != nullptr && previous->raw == raw_)
    return *previous;
  backquote_ = raw_.find(u'`') != std::u16string::npos;
  tracksLearning_ =
      learning_ != nullptr && learning_->snapshot != nullptr && !learning_->snapshot->empty();
  const std::uint64_t maxLen = LongestCode(lexicon_, backquote_);
  if (previous == nullptr || locked != nullptr || !Reuse(*previous, maxLen))
    StartFresh(locked);
  std::vector<SentenceBeamState> direct = DirectCandidates();
  if (expand_)
    Expand(expandFrom_, raw_.size());

  FinishCandidates(std::move(direct), result);
  if (result.candidates.size() >
      static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw std::length_error("Sentence candidate count exceeds protocol capacity");
  }
  ThrowIfStopped(stop_);
  result.history = std::move(buckets_);
  result.expansions = expansions_;
  if (tracksLearning_) {
    result.learningSnapshot = learning_->snapshot;
    result.learningPolicy = learning_->policy;
    result.learnedStepEnds = std::move(learnedEnds_);
  }
  return result;
}

}  // namespace

SentenceLatticeResult DecodeSentenceLattice(
    const SentenceLexicon& lexicon, std::u16string_view raw, const SentenceTransition& transition,
    const SentenceLatticeSettings& settings, const SentenceTextPenalty& textPenalty,
    const SentenceSupplementStep& supplement, const SentenceLatticeResult* previous,
    const SentenceHistoryTransition* history, SentenceLearningQuery* learning,
    const SentenceStatePenalty& statePenalty, const SentenceLockedPrefix* locked,
    const std::stop_token& stop) {
  ThrowIfStopped(stop);
  if (!transition)
    throw std::invalid_argument("Sentence transition scorer is required");
  LatticeDecode decode(lexicon, transition, settings, textPenalty, supplement, history, learning,
                       statePenalty, stop);
  return decode.Run(NormalizeSentenceRaw(raw), previous, locked);
}

}  // namespace tolvane::core
