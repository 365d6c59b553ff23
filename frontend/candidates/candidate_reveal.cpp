/*
 * Decides when candidates and annotations may appear. update starts the clock, latches the two
 * flags as the delays run out and resets everything when there is no content; nextRevealDelay
 * tells when to call update again.
 */
#include "frontend/candidates/candidate_reveal.h"

#include <algorithm>

namespace tolvane {
namespace {

bool hasContent(const CandidatePresentation& p) {
  return !p.composition.empty() || !p.lines.empty() || !p.code.empty();
}

bool allAnnotationsEmpty(const Snapshot& snapshot) {
  return std::all_of(snapshot.candidates.begin(), snapshot.candidates.end(),
                     [](const Candidate& c) { return c.annotation.empty(); });
}

// A clock value before the start counts as no time passed instead of wrapping to a huge number.
std::uint64_t elapsedSince(std::uint64_t start, std::uint64_t now) {
  return now > start ? now - start : 0;
}

// What is left of a delay; 1 when it has run out, so that a due reveal is looked at at once.
std::uint64_t remaining(std::uint32_t delay, std::uint64_t elapsed) {
  return delay > elapsed ? delay - elapsed : 1;
}

}  // namespace

void CandidateReveal::update(const Snapshot& snapshot, const CandidateStyle& style,
                             std::uint64_t now) {
  // Asks with both parts shown, so that candidates still held back count as content.
  if (!hasContent(presentCandidates(snapshot, style, true, true))) {
    reset();
    return;
  }
  std::uint64_t elapsed = 0;
  if (active_) {
    elapsed = elapsedSince(start_, now);
  } else {
    active_ = true;
    start_ = now;
  }
  candidates_ = candidates_ || snapshot.candidates.empty() || elapsed >= style.candidateDelayMs;
  if (snapshot.kind == kSnapshotKindReverseLookup) {
    annotations_ = true;
  } else {
    bool quiet = allAnnotationsEmpty(snapshot) && snapshot.kind != kSnapshotKindSentence;
    // Once true the flag stays true, even if a later snapshot brings annotations.
    annotations_ = quiet || annotations_ || elapsed >= style.annotationDelayMs;
  }
}

std::uint64_t CandidateReveal::nextRevealDelay(const CandidateStyle& style,
                                               std::uint64_t now) const {
  if (!active_)
    return 0;
  std::uint64_t elapsed = elapsedSince(start_, now);
  std::uint64_t waitCandidates = candidates_ ? 0 : remaining(style.candidateDelayMs, elapsed);
  if (annotations_)
    return waitCandidates;
  std::uint64_t waitAnnotations = remaining(style.annotationDelayMs, elapsed);
  // With a start at 1000, delays of 200 and 500 and now at 1100, 100 and 400 are left, so 100 is
  // returned.
  return waitCandidates == 0 ? waitAnnotations : std::min(waitAnnotations, waitCandidates);
}

}  // namespace tolvane
