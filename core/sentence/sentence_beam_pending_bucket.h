#pragma once

// The expansions that end at one code position while the search has not reached it yet. Each is
// kept as its scores plus the state and edge it grew from: merged by text exactly like
// SentenceBeamBucket::Add, then trimmed exactly like SentenceBeamBucket::Limit, and only the
// states that survive the trim are built in full (text, tokens and word end).

#include <cstdint>
#include <vector>

#include "core/sentence/sentence_beam_bucket.h"
#include "core/sentence/sentence_beam_step.h"
#include "core/sentence/sentence_edges.h"

namespace tolvane::core {

class SentencePendingBucket {
 public:
  // The growth of `parent` along `edge`; `parentHash` is the hash of parent.text. The parent
  // must stay in place until the bucket is trimmed.
  void Add(const SentenceBeamState& parent, std::uint64_t parentHash, const SentenceEdge& edge,
           const SentenceBeamGrowth& growth);
  // Asks the processor to load the slot the growth of a parent of hash `parentHash` along `edge`
  // will probe first, so that the Add that follows, after the growth is scored, finds it ready.
  void Prefetch(std::uint64_t parentHash, const SentenceEdge& edge) const;
  bool Empty() const { return entries_.empty(); }
  // Drops every entry, keeping the storage.
  void Clear();
  // Whether the bucket holds storage worth keeping for another position.
  bool HasStorage() const { return entries_.capacity() > 0; }

  // Fills `bucket`, which holds no state, with what bucket.Add of every full state followed by
  // bucket.Limit(width, byScore, keepLearnedExtras) would leave; then empties this bucket,
  // keeping its storage.
  void LimitInto(SentenceBeamBucket& bucket, std::uint64_t width, bool byScore,
                 bool keepLearnedExtras, double longWordIsolationFactor);

  bool truncated = false;  // a path leading here was cut

 private:
  struct Entry : SentenceBeamGrowth {
    Entry(const SentenceBeamGrowth& growth, const SentenceBeamState* from,
          const SentenceEdge& along, std::uint64_t textHash)
        : SentenceBeamGrowth(growth), parent(from), edge(along), hash(textHash) {}

    const SentenceBeamState* parent = nullptr;
    SentenceEdge edge;
    std::uint64_t hash = 0;
  };

  // Whether the text of `a` is that of the growth of `parent` along `edge`, of hash `hash`.
  static bool SameText(const Entry& a, const SentenceBeamState& parent, const SentenceEdge& edge,
                       std::uint64_t hash);
  static bool TextBefore(const Entry& a, const Entry& b);
  void Grow();

  // An open-addressing slot: live only when stamped with the bucket's generation, so that
  // emptying the bucket touches no slot. It holds the high half of its entry's hash, so that
  // probing past other texts mostly reads no entry.
  struct Slot {
    std::uint32_t generation = 0;
    std::uint32_t entry = 0;  // position in entries_
    std::uint32_t hash = 0;
  };
  static std::uint32_t HashCheck(std::uint64_t hash) {
    return static_cast<std::uint32_t>(hash >> 32);
  }

  bool Live(const Slot& slot) const { return slot.generation == generation_; }

  std::vector<Entry> entries_;
  std::vector<Slot> slots_;  // open addressing by hash
  std::uint32_t generation_ = 1;
  // What the beam order compares first and second (the score as SentenceScoreOrderKey and the
  // maxRank, in the order's sequence), kept apart from the large entries while sorting.
  struct SortKey {
    std::uint64_t first;
    std::uint64_t second;
    std::uint32_t entry;
  };
  // Fills order_ with the entries in the beam order, the survivors of a trim to `w` (and the
  // learned extras when `extras`) first and sorted; returns how many survive.
  std::size_t OrderSurvivors(std::size_t w, bool byScore, bool extras);

  std::vector<SortKey> order_;        // scratch of the trim
  std::vector<SortKey> sortScratch_;  // scratch of its sort
};

}  // namespace tolvane::core
