#pragma once

// How settled the beginning of a decoded sentence is: the probability share of every sentence
// beginning that ends at a word end, whether its code position is a word end in practically all
// readings, and the best stable beginning, which the automatic commit may take. Also the two
// segmentation tests the automatic commit asks of a raw code.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/sentence/sentence_beam_step.h"
#include "core/sentence/sentence_lattice_decode.h"
#include "core/sentence/sentence_lattice_result.h"
#include "core/sentence/sentence_lattice_settings.h"
#include "core/sentence/sentence_lexicon.h"

namespace tolvane::core {

// One sentence beginning that ends at a word end.
struct SentencePrefixEvidence {
  std::u16string text;
  std::uint64_t codeEnd = 0;
  double evidenceShare = 0;  // evidence mass of the readings with exactly this beginning
  double boundaryShare = 0;  // model mass of the readings with any word end at codeEnd
  bool stable = false;       // boundaryShare ≥ 0.99999 and no pending backquote code moves it
  double modelShare = 0;     // model mass of the readings with exactly this beginning
  std::shared_ptr<const SentenceBoundary> boundary;  // the word end, to read the path back
};

struct SentenceEarlyEvidence {
  std::vector<SentencePrefixEvidence> prefixes;  // in order of first appearance
  bool pendingOnly = false;   // pending, and no finished sentence matched the context
  bool pending = false;       // an unfinished code at the end, or a pending backquote code
  bool ambiguous = false;     // the best finished sentence holds below 99% of the finished mass
  bool truncated = false;     // the beam was cut on a path the evidence uses
  std::u16string stableText;  // the best stable beginning; empty when there is none
  double stableShare = 0;     // its evidenceShare
  // Text of each stable beginning → code end of its best-evidenced entry (the smaller on ties).
  std::map<std::u16string, std::uint64_t> stableEnds;
};

// Reads the decode's readings that begin with `context` (finished ones, and those waiting on an
// unfinished code at the end). Trims the lattice's history buckets at the tail and backquote
// positions copy-on-write, exactly as a later decode would; nothing else of it changes. Raises
// no error of its own: errors of the function objects pass through.
SentenceEarlyEvidence BuildSentenceEarlyEvidence(const SentenceLexicon& lexicon,
                                                 SentenceLatticeResult& lattice,
                                                 const SentenceTransition& transition,
                                                 const SentenceLatticeSettings& settings,
                                                 const SentenceTextPenalty& textPenalty,
                                                 std::u16string_view context,
                                                 const SentenceHistoryTransition* history);

// The furthest position, but at least `end`, at which a segmentation of the raw code from
// `start` into lexicon words reaches exactly `tokens` model tokens; the raw length when a
// pending backquote code is reached first.
std::uint64_t CompetingSentenceBoundaryEnd(const SentenceLexicon& lexicon, std::u16string_view raw,
                                           std::uint64_t start, std::uint64_t end,
                                           std::uint64_t tokens, bool autoSelect,
                                           std::int32_t autoSelectMinimum, bool singleCodeSpace);

// Whether words cover the whole raw code (after the locked prefix, when given) with a text that
// begins with `text` and is not exactly `excluded`.
bool HasCompleteSentenceCandidate(const SentenceLexicon& lexicon, std::u16string_view raw,
                                  bool autoSelect, std::u16string_view text,
                                  std::optional<std::u16string_view> excluded, bool firstRankOnly,
                                  const SentenceLockedPrefix* locked,
                                  std::int32_t autoSelectMinimum, bool singleCodeSpace);

namespace sentence_evidence_detail {

// One reading fed to the prefix builder; identified by {text, code end of its last boundary}.
struct CandidateView {
  std::u16string_view text;
  const std::shared_ptr<const SentenceBoundary>* boundary = nullptr;  // may be null or empty
  double modelScore = 0;
  double evidenceScore = 0;  // NaN: the same as modelScore
};

struct PrefixKey {
  std::u16string_view text;
  std::uint64_t codeEnd = 0;
  std::uint64_t textHash = 0;
  bool operator==(const PrefixKey& other) const {
    return codeEnd == other.codeEnd && text == other.text;
  }
};

// h xor (e + 0x9E3779B9 + (h << 6) + (h >> 2)) of the text hash h and code end e.
struct PrefixHash {
  std::size_t operator()(const PrefixKey& key) const;
};

// Model mass per code end: dense below 4096, a map above; each entry remembers the last view
// that added to it so a view counts once per code end.
class BoundaryMass {
 public:
  static constexpr std::uint64_t kDenseLimit = 4096;
  void Add(std::uint64_t codeEnd, double mass, std::uint64_t view);
  double Mass(std::uint64_t codeEnd) const;

 private:
  struct Entry {
    double mass = 0;
    std::uint64_t lastView = UINT64_MAX;
  };
  std::vector<Entry> dense_;
  std::map<std::uint64_t, Entry> sparse_;
};

std::vector<SentencePrefixEvidence> BuildPrefixes(std::span<const CandidateView> views);

}  // namespace sentence_evidence_detail
}  // namespace tolvane::core
