#pragma once

// What a lattice decode hands out, and the locked prefix of a composition.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/learning/sentence_learning_snapshot.h"
#include "core/sentence/sentence_beam_bucket.h"
#include "core/sentence/sentence_beam_state.h"

namespace tolvane::core {

// Copyable; a copy shares the history buckets.
struct SentenceLatticeResult {
  std::u16string raw;                          // the normalised raw code that was decoded
  std::vector<SentenceHistoryBucket> history;  // one bucket per raw position, 0 … length
  std::vector<SentenceBeamState> candidates;   // the ranked list shown to the user
  std::vector<SentenceBeamState> finals;       // every finished state of the last position
  std::vector<SentenceBeamState> top;          // the best topCount finished sentences
  std::uint64_t expansions = 0;                // search steps taken in this decode
  bool truncated = false;                      // the beam was cut on some path to the end
  bool learned = false;                        // a learned score took part
  // What the next decode needs to reuse the lattice under learning: the snapshot and policy it
  // was made with (the snapshot is not kept alive), and per raw position the smallest end of a
  // step from there that took a learned score (kNoLearnedStep when none; empty when none did).
  std::weak_ptr<const SentenceLearningSnapshot> learningSnapshot;
  std::u16string learningPolicy;
  std::vector<std::uint64_t> learnedStepEnds;
};

inline constexpr std::uint64_t kNoLearnedStep = ~std::uint64_t{0};

struct SentenceLockedPrefix {
  std::u16string code;                               // the raw code of the prefix
  std::u16string text;                               // its sentence text
  std::shared_ptr<const SentenceBoundary> boundary;  // the boundary at its end
};

}  // namespace tolvane::core
