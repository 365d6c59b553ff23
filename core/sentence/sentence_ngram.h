#pragma once

// The interpolated character trigram of an "NRSKNM01" image, read in place. Every format fault,
// at construction or during a lookup, throws std::invalid_argument
// "Invalid sentence n-gram V2 image".

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "core/sentence/read_only_mapping.h"

namespace tolvane::core {

// The code point of a one-unit text or of a surrogate pair; 0 for any other text.
std::uint64_t SentenceNgramCodePoint(std::u16string_view text);

class SentenceNgram {
 public:
  struct Section {
    std::uint64_t offset = 0;  // byte offset of the first record
    std::uint64_t count = 0;
    std::uint32_t keyWidth = 4;  // 4 or 8
  };

  // Validates the image; the bytes must outlive the object.
  explicit SentenceNgram(std::span<const std::byte> bytes);

  // Index of the first record whose key is not below `key` (the count when none).
  std::uint64_t Find(const Section& section, std::uint64_t key) const;
  float Lookup(const Section& section, std::uint64_t key, float fallback) const;
  // Natural log of the interpolated probability of `current` after `older previous`.
  double LogProbability(std::u16string_view older, std::u16string_view previous,
                        std::u16string_view current, bool includeUnigram) const;
  bool HasObservedBigram(std::u16string_view previous, std::u16string_view current) const;
  [[noreturn]] static void Invalid();

  // By code point, as the caches ask.
  double LogProbabilityOf(std::uint64_t x, std::uint64_t y, std::uint64_t z,
                          bool includeUnigram) const;
  bool HasObservedBigramOf(std::uint64_t y, std::uint64_t z) const;

  const Section& Unigrams() const { return sections_[0]; }
  const Section& Bigrams() const { return sections_[1]; }
  const Section& ContextWeights() const { return sections_[2]; }
  const Section& Trigrams() const { return sections_[3]; }
  const Section& PairWeights() const { return sections_[4]; }

 private:
  std::uint64_t KeyAt(const Section& section, std::uint64_t index) const;
  float ValueAt(const Section& section, std::uint64_t index) const;

  std::span<const std::byte> bytes_;
  Section sections_[5];
  float unknownProbability_ = 0;
};

// Two fixed-size direct-mapped caches before the two queries the search asks most. Its const
// queries write the caches without locks: one thread at a time.
class CachedSentenceNgram {
 public:
  static constexpr std::size_t kProbabilitySlots = 262144;
  static constexpr std::size_t kBigramSlots = 65536;

  explicit CachedSentenceNgram(const SentenceNgram& ngram);

  double LogProbability(std::u16string_view older, std::u16string_view previous,
                        std::u16string_view current, bool includeUnigram) const;
  bool HasObservedBigram(std::u16string_view previous, std::u16string_view current) const;

 private:
  struct ProbabilitySlot {
    std::uint64_t key = 0;
    double value = 0;
    bool valid = false;
  };
  struct BigramSlot {
    std::uint64_t key = 0;
    bool observed = false;
    bool valid = false;
  };

  const SentenceNgram* ngram_;
  mutable std::vector<ProbabilitySlot> probabilities_;
  mutable std::vector<BigramSlot> bigrams_;
};

// An image file mapped for one decoder.
class MappedSentenceNgram {
 public:
  explicit MappedSentenceNgram(const std::filesystem::path& path);
  MappedSentenceNgram(const MappedSentenceNgram&) = delete;
  MappedSentenceNgram& operator=(const MappedSentenceNgram&) = delete;

  const SentenceNgram& Ngram() const { return ngram_; }
  const CachedSentenceNgram& Cached() const { return cached_; }

 private:
  ReadOnlyMapping mapping_;
  SentenceNgram ngram_;
  CachedSentenceNgram cached_;
};

}  // namespace tolvane::core
