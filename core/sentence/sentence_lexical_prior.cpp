/*
 * Checks a binary image holding a word filter and scores text by the filter's words. The
 * constructor reads sizes and word lengths from the header, and the later methods rely on those
 * checked values without testing them again. Score tries pieces of the text and asks Contains
 * about each, which hashes the piece and tests its bits behind the header.
 */
#include "core/sentence/sentence_lexical_prior.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "core/sentence/embedded_sentence_data.h"
#include "core/sentence/lexical_prior_hash.h"
#include "core/sentence/little_endian.h"
#include "core/table/settings/utf8_text.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::core {

namespace {

constexpr std::size_t kHeaderSize = 32;
constexpr std::int32_t kLongestWord = 16;

}  // namespace

SentenceLexicalPrior::SentenceLexicalPrior(std::span<const std::byte> bytes) : bytes_(bytes) {
  if (bytes.size() < kHeaderSize ||
      std::string_view(reinterpret_cast<const char*>(bytes.data()), 8) != "NRSLEX01") {
    throw std::invalid_argument("Invalid lexical prior magic");
  }
  const std::byte* base = bytes.data();
  bitCount_ = LoadU32(base + 16);
  // A count above the signed range turns negative here and fails the check below.
  hashCount_ = static_cast<std::int32_t>(LoadU32(base + 20));
  minimumLength_ = LoadU32(base + 24);
  maximumLength_ = static_cast<std::int32_t>(LoadU32(base + 28));
  // Whole bytes are required so the size can match exactly: 64 bits need 32 + 8 = 40 bytes. A
  // minimum length of 2 keeps the bonus in Score from going negative.
  bool valid = LoadU32(base + 8) == 1 && LoadU32(base + 12) != 0 && bitCount_ >= 8 &&
               bitCount_ % 8 == 0 && hashCount_ >= 1 && hashCount_ <= 32 && minimumLength_ >= 2 &&
               maximumLength_ >= static_cast<std::int64_t>(minimumLength_) &&
               maximumLength_ <= kLongestWord && bytes.size() == kHeaderSize + bitCount_ / 8;
  if (!valid) {
    throw std::invalid_argument("Invalid lexical prior header");
  }
}

const SentenceLexicalPrior& SentenceLexicalPrior::Embedded() {
  static const SentenceLexicalPrior prior(EmbeddedLexicalPriorImage());
  return prior;
}

bool SentenceLexicalPrior::Contains(std::u16string_view word) const {
  std::vector<std::uint8_t> utf8 = platform::EncodeUtf8Text(word, false);
  LexicalPriorProbes probes = LexicalPriorHash(utf8);
  const std::byte* bits = bytes_.data() + kHeaderSize;
  for (std::int32_t p = 0; p < hashCount_; ++p) {
    std::uint64_t bit = probes.Bit(static_cast<std::uint64_t>(p), bitCount_);
    // One clear bit proves the word was not added; a full match can still be a chance hit.
    if ((static_cast<unsigned>(bits[bit / 8]) & (1U << (bit % 8))) == 0) {
      return false;
    }
  }
  return true;
}

double SentenceLexicalPrior::Score(std::u16string_view text) const {
  if (text.empty()) {
    return 0;
  }
  std::vector<std::uint64_t> bounds = TextElementStarts(text);
  bounds.push_back(text.size());
  const std::size_t n = bounds.size() - 1;
  const auto minimum = static_cast<std::size_t>(minimumLength_);
  const auto maximum = static_cast<std::size_t>(maximumLength_);
  std::vector<double> best(n + 1, 0.0);
  for (std::size_t i = 1; i <= n; ++i) {
    // By default the last cluster stays uncovered and earns nothing.
    best[i] = best[i - 1];
    if (i < minimum) {
      continue;
    }
    for (std::size_t j = minimum; j <= std::min(i, maximum); ++j) {
      std::u16string_view piece = text.substr(bounds[i - j], bounds[i] - bounds[i - j]);
      if (Contains(piece)) {
        // Two words of two clusters give 1 + 1 = 2, while one word of four gives 1.4, so the finer
        // cut wins.
        best[i] = std::max(best[i], best[i - j] + 1 + 0.2 * static_cast<double>(j - 2));
      }
    }
  }
  return best[n];
}

}  // namespace tolvane::core
