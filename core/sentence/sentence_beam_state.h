#pragma once

// One partial or complete sentence of the beam search, and the shared chain of its word ends.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "core/sentence/sentence_lm_history.h"
#include "core/sentence/sentence_text.h"

namespace tolvane::core {

// The beginning and end of a sentence, passed to the language model like tokens.
inline constexpr char16_t kSentenceStart = u'\u0002';
inline constexpr char16_t kSentenceEnd = u'\u0003';
// A 64-bit hash of a text, extendable: the hash of a + b is the hash of a extended by b.
inline constexpr std::uint64_t kSentenceTextHashSeed = 0xCBF29CE484222325ull;
inline constexpr std::uint64_t kSentenceTextHashFactor = 0x100000001B3ull;
inline std::uint64_t ExtendSentenceTextHash(std::uint64_t hash, std::u16string_view text) {
  for (const char16_t unit : text)
    hash = (hash ^ unit) * kSentenceTextHashFactor;
  return hash;
}
// The hash of a text without its last units `tail`, from the hash of the whole: every step of
// ExtendSentenceTextHash undone, which its odd factor allows.
inline std::uint64_t RetractSentenceTextHash(std::uint64_t hash, std::u16string_view tail) {
  constexpr std::uint64_t kInverse = [] {
    std::uint64_t inverse = kSentenceTextHashFactor;  // right in the lowest three bits
    for (int i = 0; i < 5; ++i)
      inverse *= 2 - kSentenceTextHashFactor * inverse;  // doubles the right bits
    return inverse;
  }();
  static_assert(kSentenceTextHashFactor * kInverse == 1);
  for (auto unit = tail.rbegin(); unit != tail.rend(); ++unit)
    hash = (hash * kInverse) ^ *unit;
  return hash;
}

// Whether two texts hold the same units; compared as bytes, which is faster than unit by unit.
inline bool SameSentenceText(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

// The slot of a text hash in a table of mask + 1 slots. The low bits of the hash depend only on
// the low bits of the units, so the high bits are folded in first.
inline std::size_t SentenceTextSlot(std::uint64_t hash, std::size_t mask) {
  hash ^= hash >> 31;
  hash *= 0x7FB5D329728EA185ull;
  hash ^= hash >> 27;
  return static_cast<std::size_t>(hash) & mask;
}

// The directRank of a state without a direct reading.
inline constexpr std::int32_t kNoDirectRank = std::numeric_limits<std::int32_t>::max();

// One word end on a sentence's path; immutable once made and shared by every state descending
// from it. Whoever holds the last word end of a path holds the whole path, but `previous` of a
// word end made by a decode does not own what it points to: to keep an earlier word end alone,
// share the ownership of the last one (the aliasing constructor of std::shared_ptr).
struct SentenceBoundary {
  std::shared_ptr<const SentenceBoundary> previous;  // null at the first word
  std::uint64_t textEnd = 0;                         // sentence text length up to this word end
  std::uint64_t codeEnd = 0;                         // raw position of this word end
  double learnedScore = 0;                           // the state's learnedScore after this word
  double lengthBonus = 0;                            // the state's lengthBonus after this word
  // Given by MakeSentenceBoundary, unique in the process, and 0 for a word end made otherwise:
  // every state that ends with this word end, and the beginning of every state that passes it,
  // holds the same text, so memos of what a text gives can key by it. A copy that is put after
  // other word ends, or at the end of another text, sets it to 0.
  std::uint64_t serial = 0;
  std::uint32_t codeLength = 0;  // the word's code length without suffix
  bool isolationRelief = false;  // the word may lessen the isolation penalty of its characters
};
static_assert(sizeof(SentenceBoundary) <= 64, "a word end fits in a cache line");

struct SentenceBeamState {
  // The kind bits: 0 for the start state, 1 one word covering the whole code, 2 composed.
  static constexpr std::int32_t kStart = 0;
  static constexpr std::int32_t kDirect = 1;
  static constexpr std::int32_t kComposed = 2;

  bool IsDirect() const { return (kind & kDirect) != 0; }
  std::uint64_t TextHash() const {
    return textHash != 0 ? textHash : ExtendSentenceTextHash(kSentenceTextHashSeed, text);
  }

  double score = 0;  // the ordering key
  // Model scores, token bonuses, rank costs, end score and isolation penalty; states of equal
  // text combine it by log-sum.
  double modelScore = 0;
  double supplementScore = 0;
  SentenceText text;
  // The hash of text from kSentenceTextHashSeed, kept as the search grows the text; 0 when not
  // known (a state made elsewhere). Whoever changes text otherwise sets it back to 0.
  std::uint64_t textHash = 0;
  std::u16string olderToken{kSentenceStart};
  std::u16string lastToken{kSentenceStart};
  std::int32_t supplementState = 0;
  std::uint64_t maxRank = 1;                         // largest candidate rank on the path
  std::shared_ptr<const SentenceBoundary> boundary;  // null for the start state
  SentenceLmHistory lmHistory;
  double learnedScore = 0;        // best sum of learned fragment scores along the path
  double prefixLearnedScore = 0;  // best learned prefix score of fragments ending at the last word
  double confidenceBonus = 0;     // largest learned-confidence bonus on the path
  double lengthBonus = 0;         // accumulated optimal-code bonus
  double priorScore = 0;          // lexical prior added to the first candidates
  double evidenceScore = std::numeric_limits<double>::quiet_NaN();  // set when finished
  std::int32_t kind = kStart;
  std::int32_t directRank = kNoDirectRank;
  // Whether text holds a surrogate unit: 1 or 0, kept as the search grows the text like
  // textHash; -1 when not known.
  std::int8_t textSurrogates = -1;
  double neuralScore = std::numeric_limits<double>::quiet_NaN();  // NaN when not scored
};

}  // namespace tolvane::core
