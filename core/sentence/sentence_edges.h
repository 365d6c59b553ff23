#pragma once

// Cutting a raw code into lexicon codes: its normal form, rank suffixes, and the words that may
// begin at a position.

#include <array>
#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/sentence/sentence_lexicon.h"

namespace tolvane::core {

struct DigitRange {
  char16_t first;
  char16_t last;
};

// The code points of general category Nd in the Basic Multilingual Plane (Unicode 16.0).
inline constexpr std::size_t kDigitRangesSize = 37;
extern const std::array<DigitRange, kDigitRangesSize> DigitRanges;

bool IsDecimalDigitUnit(char16_t unit);

// Drops white-space units and lower-cases every other unit on its own.
std::u16string NormalizeSentenceRaw(std::u16string_view raw);

// What follows a code ending at `end`: {end after the suffix, rank (0 for none)}. "'" is rank 3,
// ";" rank 2, a run of decimal digits its value ("0" alone is 10). Throws std::out_of_range
// "Code end exceeds raw input", std::invalid_argument "Non-ASCII sentence rank" and
// std::overflow_error "Sentence rank overflow".
std::pair<std::uint64_t, std::int32_t> ReadSentenceCodeSuffix(std::u16string_view raw,
                                                              std::uint64_t end);

// One word that may follow at a code position.
struct SentenceEdge {
  const SentenceLexiconCandidate* candidate = nullptr;
  std::uint64_t end = 0;         // raw position after the code and its rank suffix
  std::int32_t rank = 0;         // rank picked by the suffix; 0 when there is none
  bool whole = false;            // starts at 0 and ends at the end of the raw code
  std::uint64_t codeLength = 0;  // code length without its suffix
  bool backquote = false;        // the code begins with the backquote
};

// The longest code the long-code rule of autoSelect waits for.
inline constexpr std::int32_t kSentenceLongCodeLimit = 128;

// The words that may begin at `start`, by ascending code length and then lexicon order. Edges
// ending at or before `minEnd` (when ≥ 0) are left out. Throws std::runtime_error
// "Sentence decode canceled" when a stop is requested.
std::vector<SentenceEdge> SentenceEdges(const SentenceLexicon& lexicon, std::u16string_view raw,
                                        std::uint64_t start, bool autoSelect, std::int64_t minEnd,
                                        std::int32_t autoSelectMinimum, bool singleCodeSpace,
                                        const std::stop_token& stop);

}  // namespace tolvane::core
