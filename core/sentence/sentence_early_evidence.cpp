/*
 * Turns the readings of a decoded lattice into probability shares for sentence beginnings, and
 * answers two reachability questions about a raw code. Finished and unfinished readings are merged
 * in a ReadingTable, BuildPrefixes walks the boundary chain of each reading backwards to add up
 * masses, and the longest beginning that is both stable and dominant becomes the stable text.
 * Readings hold views and pointers into the lattice's states, so those states must stay in place
 * until the prefixes are built. The two tests at the end walk the normalized code from left to
 * right, carrying the states reached at each position.
 */
#include "core/sentence/sentence_early_evidence.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <unordered_map>
#include <utility>

#include "core/sentence/sentence_edges.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::core {
namespace {

using sentence_evidence_detail::CandidateView;

constexpr double kStableBoundaryShare = 0.99999;
constexpr double kStableEvidenceShare = 0.99;
constexpr double kUnambiguousShare = 0.99;

// Adds two probabilities given as logarithms. The larger one is factored out so that very negative
// scores do not both underflow to zero: for -1000 and -1000 the sum is log(1 + 1) - 1000, about
// -999.31.
double LogSum(double a, double b) {
  const double x = std::max(a, b);
  // With both inputs at minus infinity, a - x would be NaN, so the zero probability is returned as
  // it is.
  if (std::isinf(x) && x < 0)
    return x;
  return std::log(std::exp(a - x) + std::exp(b - x)) + x;
}

double EvidenceOf(const CandidateView& view) {
  return std::isnan(view.evidenceScore) ? view.modelScore : view.evidenceScore;
}

// 0 stands for a reading without a path, so such readings of one text share a key in ReadingTable.
std::uint64_t LastCodeEnd(const CandidateView& view) {
  return view.boundary != nullptr && *view.boundary != nullptr ? (*view.boundary)->codeEnd : 0;
}

// FNV-1a over UTF-16 units, one value for every length 0 … text length.
// Fills `hashes`, reusing its storage.
void RunningHashes(std::u16string_view text, std::vector<std::uint64_t>& hashes) {
  // hashes[n] covers the first n units, so BuildPrefixes gets the hash of any beginning of the
  // text by index instead of hashing it again.
  hashes.resize(text.size() + 1);
  std::uint64_t h = 0xcbf29ce484222325ULL;
  hashes[0] = h;
  for (std::size_t i = 0; i < text.size(); ++i) {
    h = (h ^ static_cast<std::uint64_t>(text[i])) * 0x100000001b3ULL;
    hashes[i + 1] = h;
  }
}

bool Matches(std::u16string_view text, std::u16string_view context) {
  return text.starts_with(context);
}

bool IsProperPrefix(const SentenceLexicon& lexicon, std::u16string_view code) {
  return lexicon.prefixes.contains(FoldOrdinalCode(code));
}

// Views merged by {text, last code end}; the better-evidenced path stands for the reading.
class ReadingTable {
 public:
  void Add(const CandidateView& view) {
    if (view.text.empty())
      return;
    // The key views the first view's text, which the lattice keeps in place.
    const auto key = std::make_pair(view.text, LastCodeEnd(view));
    // The stored value is the position the view is about to take in views_, which keeps the
    // readings in order of first appearance; the prefixes inherit that order.
    const auto [it, inserted] = index_.try_emplace(key, views_.size());
    if (inserted) {
      views_.push_back(view);
      return;
    }
    CandidateView& kept = views_[it->second];
    // Both evidence values are read before modelScore is overwritten, because EvidenceOf falls
    // back to modelScore when the evidence is NaN. Read later, the fallback would already contain
    // the new view's mass and count it twice.
    const double keptEvidence = EvidenceOf(kept);
    const double newEvidence = EvidenceOf(view);
    kept.modelScore = LogSum(kept.modelScore, view.modelScore);
    kept.evidenceScore = LogSum(keptEvidence, newEvidence);
    if (newEvidence > keptEvidence) {
      // The key makes the two texts equal, so this changes only which state's storage the view
      // refers to; text and boundary move together. The key in index_ still refers to the first
      // view's text.
      kept.text = view.text;
      kept.boundary = view.boundary;
    }
  }
  const std::vector<CandidateView>& Views() const { return views_; }

 private:
  using Key = std::pair<std::u16string_view, std::uint64_t>;
  struct KeyHash {
    std::size_t operator()(const Key& key) const {
      return std::hash<std::u16string_view>{}(key.first) ^ (key.second * 0x9E3779B97F4A7C15ULL);
    }
  };
  std::vector<CandidateView> views_;
  std::unordered_map<Key, std::size_t, KeyHash> index_;
};

// The working state of one evidence computation. The references and the context view belong to the
// caller and must outlive it, and Run moves the evidence out, so an instance serves for one run.
struct EvidenceBuild {
  const SentenceLexicon& lexicon;
  SentenceLatticeResult& lattice;
  const SentenceTransition& transition;
  const SentenceLatticeSettings& settings;
  const SentenceTextPenalty& textPenalty;
  std::u16string_view context;
  const SentenceHistoryTransition* history;
  SentenceEarlyEvidence evidence;
  ReadingTable readings;
  std::vector<double> finishedScores;

  bool Backquote() const { return lattice.raw.find(u'`') != std::u16string::npos; }

  // Taking back() as the longest length relies on both length lists being in ascending order. The
  // pinyin lengths count only when the raw code has a backquote, since codes starting with one are
  // looked up by those lengths.
  std::uint64_t LongestCode() const {
    std::uint64_t longest = lexicon.codeLengths.empty() ? 1 : lexicon.codeLengths.back();
    if (Backquote() && !lexicon.pinyinCodeLengths.empty())
      longest = std::max(longest, lexicon.pinyinCodeLengths.back());
    return longest;
  }

  // Asked twice in Run, because the tails can set truncated after the first check has passed.
  bool StopsHere() const { return evidence.truncated && !settings.evidenceOnTruncated; }

  void AddFinished() {
    for (const SentenceBeamState& state : lattice.finals) {
      if (!Matches(state.text, context))
        continue;
      // Scores are collected before the readings are merged, so SetAmbiguity weighs each matching
      // final on its own, even when two have the same text.
      finishedScores.push_back(state.modelScore);
      readings.Add({state.text, &state.boundary, state.modelScore, state.evidenceScore});
    }
  }

  // Whether the rest of the code can be the start of a word still being typed. The tail must not
  // be empty, since front() is read first; AddUnfinishedTails passes at least one unit.
  bool TailAdmitted(std::u16string_view tail) const {
    const bool backquote = tail.front() == u'`';
    if (!backquote && !std::all_of(tail.begin(), tail.end(), IsLetterUnit))
      return false;
    const std::u16string folded = FoldOrdinalCode(tail);
    if (!lexicon.prefixes.contains(folded))
      return false;
    // A tail of several letters that is already a complete code is not treated as unfinished.
    // One-unit tails and backquote codes are admitted even when they are complete.
    return tail.size() == 1 || backquote || !lexicon.Find(folded);
  }

  // The score of ending the sentence after this state. The history step works on a copy, so the
  // state in the lattice keeps its own history for later decoding.
  double EndScore(const SentenceBeamState& state) const {
    const std::u16string end(1, kSentenceEnd);
    if (history != nullptr) {
      SentenceLmHistory copy = state.lmHistory;
      return history->step(copy, end);
    }
    return transition(state.olderToken, state.lastToken, end);
  }

  // Treats the last i units as an unfinished code and reads the states that end just before it, as
  // though the sentence stopped there. With 6 units of raw code and a longest code of 4, i runs
  // from 1 to 3 and the positions 5, 4 and 3 are tried. Run has excluded an empty raw code, so
  // raw.size() - 1 cannot wrap.
  void AddUnfinishedTails() {
    const std::u16string_view raw = lattice.raw;
    const std::uint64_t tails = std::min<std::uint64_t>(raw.size() - 1, LongestCode() - 1);
    const bool byScore = Backquote() || settings.autoSelect;
    for (std::uint64_t i = 1; i <= tails; ++i) {
      const std::uint64_t p = raw.size() - i;
      // The history can be shorter than the raw code, so the position is checked before it is used
      // as an index.
      if (p >= lattice.history.size() || !TailAdmitted(raw.substr(p)))
        continue;
      const auto* bucket = lattice.history[p].Trimmed(settings.beamWidth, byScore);
      if (bucket == nullptr)
        continue;
      // When evidence on a cut beam is not wanted, such a bucket adds no readings. If one of its
      // states matches the context, only the flags are set, and the second StopsHere in Run then
      // leaves the prefixes empty.
      if (!settings.evidenceOnTruncated && (evidence.truncated || bucket->truncated)) {
        const bool any = std::any_of(bucket->states.begin(), bucket->states.end(),
                                     [&](const auto& s) { return Matches(s.text, context); });
        if (any) {
          evidence.pending = true;
          evidence.truncated = evidence.truncated || bucket->truncated;
        }
        continue;
      }
      bool viewed = false;
      for (const SentenceBeamState& state : bucket->states) {
        if (!Matches(state.text, context))
          continue;
        // The penalty function is optional; an empty one must not be called.
        const double penalty = textPenalty ? textPenalty(state) : 0.0;
        const double model = state.modelScore + EndScore(state) - penalty;
        // The supplement adds at most 0.75 and the whole bonus at most 0.8. A supplementScore of
        // 20 gives 1.0, cut to 0.75; with a confidenceBonus of 0.1 the sum 0.85 is cut to 0.8. The
        // bonus goes into the evidence score only, so boundary shares, which use model mass, are
        // not moved by it.
        const double bonus = std::min(0.05 * state.supplementScore, 0.75) +
                             (state.IsDirect() ? 0.0 : state.confidenceBonus);
        readings.Add({state.text, &state.boundary, model, model + std::min(bonus, 0.8)});
        viewed = true;
      }
      // A bucket without a matching state leaves both flags alone, so a cut on paths outside the
      // context does not mark the evidence as truncated.
      if (viewed) {
        evidence.pending = true;
        evidence.truncated = evidence.truncated || bucket->truncated;
      }
    }
  }

  // The share of the best finished sentence is 1 / sum, where each score adds exp(score - best)
  // and the best itself adds 1. Scores -2 and -6 give 1 / 1.018, about 0.982, which is ambiguous;
  // -2 and -7 give about 0.993, which is not.
  void SetAmbiguity() {
    if (finishedScores.empty())
      return;
    const double best = *std::max_element(finishedScores.begin(), finishedScores.end());
    double sum = 0;
    for (const double score : finishedScores)
      sum += std::exp(score - best);
    // If every score is minus infinity the sum is NaN, the first comparison fails and the result
    // is not ambiguous.
    evidence.ambiguous = sum > 0 && 1.0 / sum < kUnambiguousShare;
  }

  // A backquote code that some state reaches and that may still grow to the end of the raw code
  // puts every word end behind its backquote in doubt. With the backquote at position 2, a prefix
  // ending at 2 stays stable and one ending at 3 does not.
  void ApplyPendingBackquotes() {
    const std::u16string_view raw = lattice.raw;
    for (std::uint64_t i = 0; i < raw.size() && i < lattice.history.size(); ++i) {
      if (raw[i] != u'`')
        continue;
      const auto* bucket = lattice.history[i].Trimmed(settings.beamWidth, true);
      if (bucket == nullptr || bucket->states.empty() || !IsProperPrefix(lexicon, raw.substr(i)))
        continue;
      evidence.pending = true;
      for (SentencePrefixEvidence& prefix : evidence.prefixes) {
        if (prefix.codeEnd > i)
          prefix.stable = false;
      }
    }
  }

  // Fills two results from the stable prefixes. stableEnds takes every stable text, while the
  // stable text must also hold 99% of the evidence, and then length decides first. With "A" at
  // 1.0, "AB" at 0.995 and "ABC" at 0.9, all stable, "AB" is chosen, yet "ABC" still gets an entry
  // in stableEnds.
  void ChooseStable() {
    std::unordered_map<std::u16string, std::pair<double, std::uint64_t>> best;
    const SentencePrefixEvidence* chosen = nullptr;
    std::uint64_t chosenCount = 0;
    for (const SentencePrefixEvidence& prefix : evidence.prefixes) {
      if (!prefix.stable)
        continue;
      const auto [it, inserted] =
          best.try_emplace(prefix.text, prefix.evidenceShare, prefix.codeEnd);
      if (!inserted) {
        auto& [share, end] = it->second;
        // One text can occur with several code ends; the larger share wins, and on equal shares
        // the smaller end.
        if (prefix.evidenceShare > share || (prefix.evidenceShare == share && prefix.codeEnd < end))
          it->second = {prefix.evidenceShare, prefix.codeEnd};
      }
      if (prefix.evidenceShare < kStableEvidenceShare)
        continue;
      const std::uint64_t count = TextElementCount(prefix.text);
      const bool better =
          chosen == nullptr || count > chosenCount ||
          (count == chosenCount &&
           (prefix.evidenceShare > chosen->evidenceShare ||
            (prefix.evidenceShare == chosen->evidenceShare && prefix.codeEnd < chosen->codeEnd)));
      if (better) {
        // The pointer stays valid because the prefixes are not changed during this loop.
        chosen = &prefix;
        chosenCount = count;
      }
    }
    if (chosen != nullptr) {
      evidence.stableText = chosen->text;
      evidence.stableShare = chosen->evidenceShare;
    }
    for (const auto& [text, entry] : best)
      evidence.stableEnds.emplace(text, entry.second);
  }

  // The order matters: ambiguity and pendingOnly need the finished scores, pending backquotes can
  // only withdraw stability from prefixes already built, and ChooseStable must see the withdrawn
  // flags. An empty raw code or history gives a default result.
  SentenceEarlyEvidence Run() {
    if (lattice.raw.empty() || lattice.history.empty())
      return {};
    evidence.truncated = lattice.truncated;
    if (StopsHere())
      return std::move(evidence);
    AddFinished();
    AddUnfinishedTails();
    evidence.pendingOnly = evidence.pending && finishedScores.empty();
    SetAmbiguity();
    // The tails may have set truncated. The prefixes then stay empty and no stable text is found,
    // but pending and ambiguous are still reported.
    if (!StopsHere())
      evidence.prefixes = sentence_evidence_detail::BuildPrefixes(readings.Views());
    ApplyPendingBackquotes();
    ChooseStable();
    return std::move(evidence);
  }
};

}  // namespace

namespace sentence_evidence_detail {

std::size_t PrefixHash::operator()(const PrefixKey& key) const {
  const std::uint64_t h = key.textHash;
  return static_cast<std::size_t>(h ^ (key.codeEnd + 0x9E3779B9ULL + (h << 6) + (h >> 2)));
}

// Adds a view's mass to a code end once, even if its path has several boundaries there. Only the
// latest view is remembered, so all calls for one view must come together: the order 0, 1, 0 would
// count view 0 twice. UINT64_MAX marks an unused entry and cannot serve as a view number.
void BoundaryMass::Add(std::uint64_t codeEnd, double mass, std::uint64_t view) {
  Entry* entry = nullptr;
  if (codeEnd < kDenseLimit) {
    if (codeEnd >= dense_.size()) {
      // At least doubles the table, up to the dense limit. From 10 entries, code end 12 gives
      // max(13, 20) = 20; from 3000, code end 3500 gives 6000, cut to 4096, which still holds it.
      const std::uint64_t grown = std::max<std::uint64_t>(codeEnd + 1, dense_.size() * 2);
      dense_.resize(std::min(grown, kDenseLimit));
    }
    entry = &dense_[codeEnd];
  } else {
    entry = &sparse_[codeEnd];
  }
  if (entry->lastView == view)
    return;
  entry->lastView = view;
  entry->mass += mass;
}

// Reads without creating an entry; a code end that no view touched has mass 0.
double BoundaryMass::Mass(std::uint64_t codeEnd) const {
  if (codeEnd < kDenseLimit)
    return codeEnd < dense_.size() ? dense_[codeEnd].mass : 0.0;
  const auto it = sparse_.find(codeEnd);
  return it == sparse_.end() ? 0.0 : it->second.mass;
}

namespace {

// The positions of the prefixes found so far, by text and code end, in one flat table kept from
// call to call: open addressing on the prefix hash, live slots stamped with the current
// generation so that a new call touches no slot. Used by one thread.
class PrefixIndex {
 public:
  static constexpr std::size_t kNone = ~std::size_t{0};

  // Starts an empty index for about `expected` prefixes.
  void Reset(std::size_t expected) {
    // The keys are views of the previous caller's text, which may be gone by now, so they are
    // dropped before anything can compare against them.
    keys_.clear();
    // Raising the generation empties the table without touching it. A wrap to 0 would match the 0
    // in unused slots and make them look live, so the slots are then rebuilt and counting restarts
    // at 1.
    if (++generation_ == 0 || slots_.size() < 2 * expected + 2) {
      std::size_t size = 64;
      // The size stays a power of two, as the mask in FindOrAdd requires: 40 expected prefixes
      // need 82 slots and get 128.
      while (size < 2 * expected + 2)
        size *= 2;
      slots_.assign(std::max(size, slots_.size()), Slot{});
      generation_ = 1;
    }
  }

  // The position of `key`, or kNone after making it position `Size()`.
  std::size_t FindOrAdd(const PrefixKey& key) {
    // At most half the slots are live, so a probe always meets a free one and ends. With 64 slots
    // the 32nd key still fits and the 33rd doubles the table. Growing comes first because it
    // changes the mask.
    if ((keys_.size() + 1) * 2 > slots_.size())
      Grow();
    const std::uint64_t hash = PrefixHash{}(key);
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = SentenceTextSlot(hash, mask);
    for (; slots_[slot].generation == generation_; slot = (slot + 1) & mask) {
      const Slot& held = slots_[slot];
      // The full hash is compared before the code end and text, which keeps text comparisons to
      // entries with equal hashes.
      if (held.hash != hash)
        continue;
      const PrefixKey& known = keys_[held.position];
      if (known.codeEnd == key.codeEnd && SameSentenceText(known.text, key.text))
        return held.position;
    }
    // The new position is the key count before the push, which BuildPrefixes relies on to keep its
    // own arrays in step.
    slots_[slot] = {hash, keys_.size(), generation_};
    keys_.push_back(key);
    return kNone;
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::size_t position = 0;
    std::uint64_t generation = 0;
  };

  // Moves the live slots to a table of twice the size and drops those of earlier generations. The
  // new slots carry generation 0, which no live generation uses after Reset. Keys are known to be
  // distinct, so only a free slot is sought.
  void Grow() {
    std::vector<Slot> old(std::max<std::size_t>(64, slots_.size() * 2));
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& entry : old) {
      if (entry.generation != generation_)
        continue;
      std::size_t slot = SentenceTextSlot(entry.hash, mask);
      while (slots_[slot].generation == generation_)
        slot = (slot + 1) & mask;
      slots_[slot] = entry;
    }
  }

  std::vector<Slot> slots_;
  std::vector<PrefixKey> keys_;
  std::uint64_t generation_ = 0;
};

}  // namespace

// Each view weighs exp(score - best), so the best weighs 1 and very low scores do not all vanish.
// Two views "AB" and "AC" with equal scores and a boundary after each character give "A" a share
// of 2 / 2 = 1, and "AB" and "AC" 0.5 each.
std::vector<SentencePrefixEvidence> BuildPrefixes(std::span<const CandidateView> views) {
  if (views.empty())
    return {};
  double bestModel = -std::numeric_limits<double>::infinity();
  double bestEvidence = -std::numeric_limits<double>::infinity();
  for (const CandidateView& view : views) {
    bestModel = std::max(bestModel, view.modelScore);
    bestEvidence = std::max(bestEvidence, EvidenceOf(view));
  }
  struct Mass {
    double evidence = 0;
    double model = 0;
  };
  std::vector<SentencePrefixEvidence> entries;
  std::vector<Mass> masses;
  // Kept per thread to reuse its slots between calls. The number of views is only a first
  // estimate, since one view can bring several prefixes; the table grows when needed.
  thread_local PrefixIndex index;
  index.Reset(views.size());
  std::vector<std::uint64_t> hashes;
  BoundaryMass boundaryMass;
  double totalModel = 0;
  double totalEvidence = 0;
  for (std::uint64_t v = 0; v < views.size(); ++v) {
    const CandidateView& view = views[v];
    const double l = std::exp(view.modelScore - bestModel);
    const double o = std::exp(EvidenceOf(view) - bestEvidence);
    RunningHashes(view.text, hashes);
    const std::shared_ptr<const SentenceBoundary>* last = view.boundary;
    // The chain runs from the last word end to the first, so longer beginnings of a view are met
    // before shorter ones.
    for (const SentenceBoundary* b = last != nullptr ? last->get() : nullptr; b != nullptr;
         b = b->previous.get()) {
      // A boundary without text, or beyond the view's text, names no beginning and would not fit
      // the hash array.
      if (b->textEnd == 0 || b->textEnd > view.text.size())
        continue;
      const PrefixKey key{view.text.substr(0, b->textEnd), b->codeEnd, hashes[b->textEnd]};
      std::size_t at = index.FindOrAdd(key);
      if (at == PrefixIndex::kNone) {
        // The index has just given the key the next position, which equals entries.size() because
        // the entries, masses and keys grow together.
        at = entries.size();
        SentencePrefixEvidence entry;
        entry.text = std::u16string(key.text);
        entry.codeEnd = b->codeEnd;
        // The pointer refers to b but shares ownership of the last boundary, whose chain of
        // previous links keeps b alive after the lattice is gone.
        entry.boundary = std::shared_ptr<const SentenceBoundary>(*last, b);  // held by the path
        entries.push_back(std::move(entry));
        masses.push_back({});
      }
      masses[at].evidence += o;
      masses[at].model += l;
      boundaryMass.Add(b->codeEnd, l, v);
    }
    totalModel += l;
    totalEvidence += o;
  }
  if (totalModel <= 0)
    return {};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i].evidenceShare = masses[i].evidence / totalEvidence;
    entries[i].modelShare = masses[i].model / totalModel;
    entries[i].boundaryShare = boundaryMass.Mass(entries[i].codeEnd) / totalModel;
    // A first verdict from the boundary share alone; ApplyPendingBackquotes may still withdraw it.
    entries[i].stable = entries[i].boundaryShare >= kStableBoundaryShare;
  }
  return entries;
}

}  // namespace sentence_evidence_detail

SentenceEarlyEvidence BuildSentenceEarlyEvidence(const SentenceLexicon& lexicon,
                                                 SentenceLatticeResult& lattice,
                                                 const SentenceTransition& transition,
                                                 const SentenceLatticeSettings& settings,
                                                 const SentenceTextPenalty& textPenalty,
                                                 std::u16string_view context,
                                                 const SentenceHistoryTransition* history) {
  EvidenceBuild build{lexicon, lattice, transition, settings, textPenalty,
                      context, history, {},         {},       {}};
  return build.Run();
}

namespace {

// The words at a position for the segmentation tests: {end, model tokens, candidate, edge}.
std::vector<SentenceEdge> WordsAt(const SentenceLexicon& lexicon, std::u16string_view raw,
                                  std::uint64_t p, bool autoSelect, std::int32_t minimum,
                                  bool singleCodeSpace, bool useEdges) {
  // The edge rules apply rank suffixes, the space mark and backquote codes. Without them, the loop
  // below takes every candidate of every matching code and ends each word right after its code.
  if (useEdges)
    return SentenceEdges(lexicon, raw, p, autoSelect, -1, minimum, singleCodeSpace, {});
  std::vector<SentenceEdge> words;
  for (const std::uint64_t length : lexicon.codeLengths) {
    // The lengths ascend, so once one runs past the end the rest do too.
    if (p + length > raw.size())
      break;
    const auto candidates = lexicon.Find(FoldOrdinalCode(raw.substr(p, length)));
    if (!candidates)
      continue;
    for (const SentenceLexiconCandidate& candidate : *candidates)
      words.push_back({&candidate, p + length, 0, false, length, false});
  }
  return words;
}

}  // namespace

// Marks in counts[p][k] that some segmentation from start reaches p with k tokens, and takes the
// furthest word end that brings the count to exactly tokens. For "abcd" with one-token words "a",
// "b" and "bcd", start 0, end 2 and tokens 2, "a" + "b" ends at 2 and "a" + "bcd" at 4, so the
// result is 4.
std::uint64_t CompetingSentenceBoundaryEnd(const SentenceLexicon& lexicon, std::u16string_view raw,
                                           std::uint64_t start, std::uint64_t end,
                                           std::uint64_t tokens, bool autoSelect,
                                           std::int32_t autoSelectMinimum, bool singleCodeSpace) {
  // start, end and the result are positions in the normalized code, not in the raw text as passed
  // in.
  const std::u16string r = NormalizeSentenceRaw(raw);
  if (end <= start || tokens == 0 || end > r.size())
    return end;
  const bool useEdges = singleCodeSpace || r.find(u'`') != std::u16string::npos;
  std::vector<std::vector<bool>> counts(r.size() + 1);
  counts[start].assign(tokens + 1, false);
  counts[start][0] = true;
  std::uint64_t result = end;
  // Words end behind their start, so a row is complete by the time p reaches it, and an empty row
  // means that no segmentation gets there.
  for (std::uint64_t p = start; p < r.size(); ++p) {
    if (counts[p].empty())
      continue;
    std::vector<SentenceEdge> words;
    bool wordsRead = false;
    for (std::uint64_t k = 0; k < tokens; ++k) {
      if (!counts[p][k])
        continue;
      if (r[p] == u'`' && IsProperPrefix(lexicon, std::u16string_view(r).substr(p)))
        result = r.size();
      // The words depend only on p, so they are looked up once and shared by all token counts
      // reached there.
      if (!wordsRead) {
        words = WordsAt(lexicon, r, p, autoSelect, autoSelectMinimum, singleCodeSpace, useEdges);
        wordsRead = true;
      }
      for (const SentenceEdge& word : words) {
        const std::uint64_t reached = k + word.candidate->tokens.size();
        if (reached == tokens) {
          result = std::max(result, word.end);
        } else if (reached < tokens) {
          // Paths that overshoot the token count are dropped, and those that hit it are not
          // followed further.
          if (counts[word.end].empty())
            counts[word.end].assign(tokens + 1, false);
          counts[word.end][reached] = true;
        }
      }
    }
  }
  return result;
}

namespace {

// Whether the edge counts as a first choice. The test minimum > 0 comes before the cast, which
// would turn a negative minimum into a huge length.
bool FirstRankEdge(const SentenceEdge& edge, bool autoSelect, std::int32_t minimum) {
  return edge.backquote || edge.candidate->rank == 1 ||
         (autoSelect && minimum > 0 &&
          edge.codeLength >=
              static_cast<std::uint64_t>(std::min(minimum, kSentenceLongCodeLimit)) &&
          edge.candidate->tokens.size() == 1);
}

using SpellState =
    std::pair<std::int64_t, std::int64_t>;  // {units of text spelled, excluded reach}

// How far a path of words spells the wanted text, and how far it follows the excluded one
// (-1 once it leaves it).
struct SpellSearch {
  std::u16string_view text;
  std::optional<std::u16string_view> excluded;

  // A path is accepted when it spells the whole wanted text and its own text is not exactly the
  // excluded one. A reach equal to the excluded length means exactly that text, since one more
  // word sets the reach to -1.
  bool Done(const SpellState& state) const {
    return state.first == static_cast<std::int64_t>(text.size()) &&
           (!excluded || state.second != static_cast<std::int64_t>(excluded->size()));
  }

  // The state after the locked prefix; none when it disagrees with the text.
  std::optional<SpellState> AfterLocked(std::u16string_view prefix) const {
    // Only the shared length is compared, as either side may be longer. For the text "ABC", a
    // locked "AB" leaves 2 units spelled, and a locked "ABCD" counts as 3.
    const std::size_t common = std::min(prefix.size(), text.size());
    if (prefix.substr(0, common) != text.substr(0, common))
      return std::nullopt;
    const std::int64_t x =
        !excluded ? 0
                  : (excluded->starts_with(prefix) ? static_cast<std::int64_t>(prefix.size()) : -1);
    return SpellState{static_cast<std::int64_t>(common), x};
  }

  // The state after one more word; none when the word departs from the text.
  std::optional<SpellState> After(const SpellState& state, std::u16string_view word) const {
    const auto [w, x] = state;
    std::int64_t spelled = w;
    // Once the text is fully spelled any word may follow, because the text is only a beginning.
    // With "ABC" and 2 units spelled, the word "CD" is compared on "C" alone and brings the count
    // to 3.
    if (w < static_cast<std::int64_t>(text.size())) {
      const std::size_t n = std::min(text.size() - static_cast<std::size_t>(w), word.size());
      if (word.substr(0, n) != text.substr(static_cast<std::size_t>(w), n))
        return std::nullopt;
      spelled += static_cast<std::int64_t>(n);
    }
    std::int64_t reach = 0;
    if (excluded) {
      // The reach never exceeds the excluded length, so substr stays in range. With nothing
      // excluded the reach stays 0, and equal states fall together in the set.
      reach = x >= 0 && excluded->substr(static_cast<std::size_t>(x)).starts_with(word)
                  ? x + static_cast<std::int64_t>(word.size())
                  : -1;
    }
    return SpellState{spelled, reach};
  }
};

// Digits, quotes and semicolons in the code lift the first-rank restriction.
bool FirstRankApplies(std::u16string_view r, bool firstRankOnly) {
  // A single such unit anywhere lifts the restriction for the whole code, not just for the word it
  // follows.
  return firstRankOnly && std::none_of(r.begin(), r.end(), [](char16_t c) {
           return IsDecimalDigitUnit(c) || c == u'\'' || c == u';';
         });
}

}  // namespace

// Searches forward over the code, keeping at each position the distinct spelling states of the
// paths that reach it. Paths with equal states merge, so the work depends on states and not on the
// number of segmentations.
bool HasCompleteSentenceCandidate(const SentenceLexicon& lexicon, std::u16string_view raw,
                                  bool autoSelect, std::u16string_view text,
                                  std::optional<std::u16string_view> excluded, bool firstRankOnly,
                                  const SentenceLockedPrefix* locked,
                                  std::int32_t autoSelectMinimum, bool singleCodeSpace) {
  const std::u16string r = NormalizeSentenceRaw(raw);
  if (r.empty() || !std::any_of(r.begin(), r.end(), IsLetterUnit))
    return false;
  const bool firstRank = FirstRankApplies(r, firstRankOnly);
  const SpellSearch search{text, excluded};
  std::vector<std::set<SpellState>> sets(r.size() + 1);
  std::uint64_t begin = 0;
  if (locked == nullptr) {
    sets[0].insert({0, 0});
  } else {
    // The locked code is normalized like the raw code, so that the prefix test compares the same
    // form.
    const std::u16string code = NormalizeSentenceRaw(locked->code);
    if (code.empty() || !r.starts_with(code))
      return false;
    const auto state = search.AfterLocked(locked->text);
    if (!state)
      return false;
    // Nothing is left to cover, so the locked text alone decides.
    if (code.size() == r.size())
      return search.Done(*state);
    begin = code.size();
    sets[begin].insert(*state);
  }
  for (std::uint64_t p = begin; p < r.size(); ++p) {
    if (sets[p].empty())
      continue;
    for (const SentenceEdge& edge :
         SentenceEdges(lexicon, r, p, autoSelect, -1, autoSelectMinimum, singleCodeSpace, {})) {
      if (firstRank && !FirstRankEdge(edge, autoSelect, autoSelectMinimum))
        continue;
      // Inserting below does not disturb this loop, because an edge ends behind p and so belongs
      // to another set.
      for (const SpellState& state : sets[p]) {
        const auto next = search.After(state, edge.candidate->text);
        if (!next)
          continue;
        if (edge.end == r.size() && search.Done(*next))
          return true;
        sets[edge.end].insert(*next);
      }
    }
  }
  return false;
}

}  // namespace tolvane::core
