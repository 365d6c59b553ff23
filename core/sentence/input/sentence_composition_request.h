#pragma once

// What a decode of a sentence composition needs, copied off the session so that the decode
// worker reads nothing the host thread changes, and what it hands back for display.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/sentence/input/sentence_display_snapshot.h"
#include "core/sentence/sentence_lattice_result.h"

namespace tolvane::core {

struct SentenceCompositionRequest {
  std::uint64_t generation = 0;
  std::uint64_t rawEpoch = 0;
  std::u16string raw;  // committed part included
  std::u16string committedText;
  std::shared_ptr<const SentenceLockedPrefix> lockedPrefix;  // the active one, or null
  bool firstRankOnly = false;                                // show only first-rank sentences
  std::u16string echoCode;
  std::shared_ptr<const SentenceCandidateList> echoCandidates;
  std::uint64_t lockedLength = 0;
  std::uint64_t echoHighlight = 0;
  bool shrinking = false;  // raw is a proper prefix of the displayed code
};

struct SentencePreparedDisplay {
  SentenceDisplaySnapshot display;  // code and list of the new result
  SentenceLatticeResult result;     // trimmed copy kept for the automatic commit
  SentenceDisplaySnapshot echo;     // the echo list filtered, when the new list is empty
  std::uint64_t echoHighlight = 0;  // re-indexed into the filtered echo list
  bool shortenedEcho = false;       // found by the search for a shorter code with candidates
};

// The candidate texts (at most five) a language model scores, with the composition's request
// they were taken from.
struct SentenceNeuralRequest {
  std::vector<std::u16string> texts;  // in display order
  SentenceCompositionRequest request{};
};

}  // namespace tolvane::core
