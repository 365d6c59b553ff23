#pragma once

// The states that end at one code position: merged by text, ordered and trimmed lazily, and held
// copy-on-write so that later decodes share the buckets of earlier results.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/sentence/sentence_beam_state.h"
#include "core/sentence/sentence_lexicon.h"
#include "core/sentence/sentence_text_index.h"

namespace tolvane::core {

// The total orders of the beam. By score: higher score, smaller maxRank, text ascending. By
// rank: smaller maxRank, higher score, text. A NaN score sorts after every number.
bool SentenceBeforeByScore(const SentenceBeamState& a, const SentenceBeamState& b);
bool SentenceBeforeByRank(const SentenceBeamState& a, const SentenceBeamState& b);

// The direct states keep their lexicon order while their places among the composed ones are
// decided by score (or by neural score when `useNeural` and it is set).
void ApplySentenceDirectRankOrdering(std::vector<SentenceBeamState>& states, bool useNeural);

// States that beyond the width survive with a positive learned prefix score, at most.
inline constexpr std::uint64_t kSentenceLearnedExtras = 4;

struct SentenceBeamBucket {
  // Merges a state of a text already present: a direct reading wins, else the smaller maxRank
  // (then the higher score), or with learning the higher score plus prefix score. The kept state
  // takes the log-sum of both model scores, both kinds and the smaller directRank.
  void Add(SentenceBeamState state);
  // Orders the states and keeps the best max(width, 1); nothing when limited already.
  SentenceBeamBucket& Limit(std::uint64_t width, bool byScore, bool keepLearnedExtras);

  std::vector<SentenceBeamState> states;
  SentenceTextIndex index;
  bool limited = false;    // ordered and trimmed; index is stale
  bool truncated = false;  // states were cut away here or on a path leading here
};

class SentenceHistoryBucket {
 public:
  struct Data : SentenceBeamBucket {
    bool limitedSinceAdd = false;  // Limit ran and no state was added since
  };

  // The bucket, owned by this holder alone: created when empty, copied when shared.
  Data& Write();
  void Add(SentenceBeamState state);

  bool Empty() const { return data_ == nullptr; }
  // The bucket for reading; null when empty.
  const Data* Read() const { return data_.get(); }
  // The bucket trimmed to `width` for reading or expanding (kept as it is when trimmed since
  // its last add); null when empty.
  const Data* Trimmed(std::uint64_t width, bool byScore);

 private:
  std::shared_ptr<Data> data_;
};

}  // namespace tolvane::core
