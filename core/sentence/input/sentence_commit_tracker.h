#pragma once

// The automatic commit's watch over successive decodes of one composition: a sentence beginning
// that stays settled over several results (or is near certain twice) is proposed for commit,
// provided enough code follows it.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/sentence/input/sentence_composition_context.h"
#include "core/sentence/sentence_early_evidence.h"
#include "core/sentence/sentence_lattice_result.h"

namespace tolvane::core {

// (raw, locked length, prefix code end, grapheme count) → where a competing word boundary ends.
using SentenceCompetingBoundaryEnd =
    std::function<std::uint64_t(std::u16string_view, std::uint64_t, std::uint64_t, std::uint64_t)>;

// What the composition tells the trackers about itself.
struct SentenceCommitContext {
  bool allowed = false;    // automatic commit is permitted for this unit
  bool navigated = false;  // the user moved the highlight or paged since the last edit
  bool enabled = false;
  bool allowTruncated = false;  // evidence from a truncated beam may still propose
  std::u16string_view raw;
  std::u16string_view committedText;
  std::uint64_t lockedLength = 0;
  std::uint64_t commitLength = 0;
  std::uint64_t minimumTail = 0;  // at least max(this, 3) units must follow a proposed prefix
  SentenceCompetingBoundaryEnd competingBoundaryEnd;  // optional
  std::optional<std::u16string_view> neuralText;      // first text after a re-rank of this code
};

class SentenceCommitTracker {
 public:
  struct Tracker {
    std::u16string text;
    std::uint64_t codeLength = 0;
    std::int32_t seen = 0;     // consecutive confirming observations, at most 3
    std::int32_t sure = 0;     // consecutive near-certain confirmations, at most 2
    std::int32_t carried = 0;  // observations survived without fresh evidence
    double evidenceShare = 0;
  };
  using Key = std::pair<std::u16string, std::uint64_t>;  // text, then code length

  // Observes one result; returns a proposal (and resets) once a prefix qualifies.
  std::optional<SentenceCommitProposal> Observe(const SentenceLatticeResult& result,
                                                const SentenceEarlyEvidence& evidence,
                                                const SentenceCommitContext& context);
  void Reset();

  std::map<Key, Tracker> entries;
  std::u16string observedRaw;
};

}  // namespace tolvane::core
