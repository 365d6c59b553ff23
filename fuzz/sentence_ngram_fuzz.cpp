// An "NRSKNM01" n-gram image from outside bytes: either it is refused with the image's own
// error, or every lookup over the characters it knows answers or refuses the same way. An even
// first byte takes the rest as a whole image; an odd one damages a valid small image instead.

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "core/sentence/sentence_ngram.h"
#include "fuzz/fuzz_input.h"
#include "sentence_model_fixture.h"

namespace {

using tolvane::core::SentenceNgram;
namespace fuzz = tolvane::core::fuzz;

constexpr std::string_view kInvalid = "Invalid sentence n-gram V2 image";

const std::vector<std::uint8_t>& ValidImage() {
  static const std::vector<std::uint8_t> image = [] {
    tolvane::core::testing::NgramImage ngram;
    ngram.unigrams = {{0, 1e-6f}, {0x4e59, 0.02f}, {0x7532, 0.01f}, {0x1f600, 0.001f}};
    ngram.bigrams = {{0x7532ULL << 21 | 0x4e59, 0.3f}, {0x4e59ULL << 21 | 0x7532, 0.1f}};
    ngram.contextWeights = {{0x7532, 0.25f}};
    ngram.trigrams = {{0x4e59ULL << 42 | 0x7532ULL << 21 | 0x4e59, 0.4f}};
    ngram.pairWeights = {{0x4e59ULL << 21 | 0x7532, 0.5f}};
    const std::vector<std::byte> bytes = tolvane::core::testing::WriteNgramImage(ngram);
    const auto* first = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return std::vector<std::uint8_t>(first, first + bytes.size());
  }();
  return image;
}

void Query(const SentenceNgram& ngram) {
  static const std::u16string_view kTexts[] = {u"甲", u"乙", u"\U0001F600", u"丙", u"", u"甲乙"};
  const tolvane::core::CachedSentenceNgram cached(ngram);
  for (std::u16string_view older : kTexts)
    for (std::u16string_view previous : kTexts)
      for (std::u16string_view current : kTexts) {
        const double direct = ngram.LogProbability(older, previous, current, true);
        const double memo = cached.LogProbability(older, previous, current, true);
        fuzz::Check(direct == memo || (std::isnan(direct) && std::isnan(memo)));
        fuzz::Check(ngram.HasObservedBigram(previous, current) ==
                    cached.HasObservedBigram(previous, current));
      }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  const bool damage = fuzz::TakeByte(bytes) % 2 == 1;
  const std::vector<std::uint8_t> image =
      damage ? fuzz::DamagedCopy(ValidImage(), bytes)
             : std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  try {
    const SentenceNgram ngram(std::as_bytes(std::span(image)));
    Query(ngram);
  } catch (const std::exception& refusal) {
    fuzz::CheckRefusal(refusal, {kInvalid});
  }
  return 0;
}
