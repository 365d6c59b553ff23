#pragma once

// Holds candidates and annotations back for their configured delays. The clock starts with the
// first update that has content; once revealed, candidates and annotations stay revealed until
// the content disappears. One instance per input controller, main thread only.

#include <cstdint>

#include "frontend/candidates/candidate_presentation.h"

namespace tolvane {

struct CandidateReveal {
  bool active_ = false;  // a content is shown and the clock runs
  bool candidates_ = false;
  bool annotations_ = false;
  std::uint64_t start_ = 0;  // uptime in ms at which the current content first appeared

  void update(const Snapshot& snapshot, const CandidateStyle& style, std::uint64_t now);
  void reset() { *this = CandidateReveal{}; }

  // Milliseconds until the next reveal is due, counted from `now`; 0 when nothing is waiting.
  // A delay that has already run out but was not yet applied reports 1.
  std::uint64_t nextRevealDelay(const CandidateStyle& style, std::uint64_t now) const;
};

}  // namespace tolvane
