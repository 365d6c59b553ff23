#pragma once

// The lexical prior: a Bloom filter over common words of several characters ("NRSLEX01"), and a
// score that rewards a candidate sentence for the known words it can be cut into.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tolvane::core {

class SentenceLexicalPrior {
 public:
  // Validates the header; the bytes must outlive the object. Throws std::invalid_argument
  // "Invalid lexical prior magic" or "Invalid lexical prior header".
  explicit SentenceLexicalPrior(std::span<const std::byte> bytes);

  // The process-wide prior over the image compiled into the program.
  static const SentenceLexicalPrior& Embedded();

  // The best segmentation into known words over grapheme clusters: a word of j clusters is
  // worth 1 + 0.2·(j−2), anything else 0.
  double Score(std::u16string_view text) const;
  // Whether all of the word's probe bits are set.
  bool Contains(std::u16string_view word) const;

 private:
  std::span<const std::byte> bytes_;
  std::uint32_t bitCount_ = 0;
  std::int32_t hashCount_ = 0;
  std::uint32_t minimumLength_ = 0;
  std::int32_t maximumLength_ = 0;
};

}  // namespace tolvane::core
