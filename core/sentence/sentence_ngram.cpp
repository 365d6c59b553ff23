/*
 * Answers how likely a character is after the two before it, from a binary image whose records are
 * binary-searched in place without being copied. The constructor walks the header and five
 * sections, recording where each begins, and the queries then turn texts into code points, pack
 * those into integer keys and look the keys up. CachedSentenceNgram packs the same keys to pick a
 * cache slot and asks the model only on a miss. MappedSentenceNgram ties a file mapping, the model
 * reading it and the caches pointing at that model into one object.
 */
#include "core/sentence/sentence_ngram.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>

#include "core/sentence/little_endian.h"
#include "core/sentence/sentence_ngram_file.h"
#include "core/table/text/regular_file.h"
#include "platform/text/utf16_code_points.h"

namespace tolvane::core {

namespace {

constexpr std::string_view kImageMagic = "NRSKNM01";
// A code point is at most 0x10FFFF, below 2^21, so three of them pack side by side into 63 bits
// without overlapping. The pair y = 2, z = 3 becomes 2 * 2097152 + 3 = 4194307.
constexpr std::uint64_t kShift21 = 1ULL << 21;
constexpr std::uint64_t kShift42 = 1ULL << 42;
// Bit 63 is the one bit three packed code points leave free. It keeps cached results with and
// without the unigram term apart.
constexpr std::uint64_t kNoUnigramFlag = 1ULL << 63;
// Keeps the logarithm finite when nothing matched: a probability of 0 scores about -690.8 instead
// of minus infinity.
constexpr double kFloor = 1e-300;

std::uint64_t RecordSize(const SentenceNgram::Section& section) {
  return section.keyWidth + 4;
}

std::uint64_t Fmix64(std::uint64_t k) {
  k ^= k >> 33;
  k *= 0xff51afd7ed558ccdULL;
  k ^= k >> 33;
  k *= 0xc4ceb9fe1a85ec53ULL;
  k ^= k >> 33;
  return k;
}

}  // namespace

std::uint64_t SentenceNgramCodePoint(std::u16string_view text) {
  if (text.size() == 1) {
    return text[0];
  }
  if (text.size() == 2 && platform::IsHighSurrogate(text[0]) && platform::IsLowSurrogate(text[1])) {
    std::size_t length = 0;
    return platform::CodePointAt(text, 0, length);
  }
  // Empty and longer texts share key 0, the unigram record that also supplies the probability of
  // unknown characters.
  return 0;
}

bool IsSentenceNgramImage(const std::filesystem::path& path) {
  return ReadRegularFileHead(path, kImageMagic.size()) == kImageMagic;
}

void SentenceNgram::Invalid() {
  throw std::invalid_argument("Invalid sentence n-gram V2 image");
}

SentenceNgram::SentenceNgram(std::span<const std::byte> bytes) : bytes_(bytes) {
  const std::uint64_t size = bytes.size();
  const std::byte* base = bytes.data();
  // The size tests are interleaved with the reads, so that short-circuiting stops before bytes 0
  // to 7 or 8 to 11 are touched in an image too short to hold them.
  if (size < 1 || size > kModelSizeLimit || size < 8 ||
      std::string_view(reinterpret_cast<const char*>(base), 8) != kImageMagic || size < 12 ||
      LoadU32(base + 8) != 1 || size < 16) {
    Invalid();
  }
  // Each section: the width of its count field and of its keys.
  constexpr std::uint32_t kCountWidths[5] = {4, 8, 4, 8, 8};
  constexpr std::uint32_t kKeyWidths[5] = {4, 8, 4, 8, 8};
  std::uint64_t at = 12;
  for (std::size_t s = 0; s < 5; ++s) {
    const std::uint64_t countWidth = kCountWidths[s];
    if (size - at < countWidth) {
      Invalid();
    }
    std::uint64_t count = LoadLittleEndian(base + at, countWidth);
    // Rejects a count with its top bit set, bit 31 of a 4-byte count or bit 63 of an 8-byte one.
    if ((count >> (8 * countWidth - 1)) != 0) {
      Invalid();
    }
    at += countWidth;
    Section section{at, count, kKeyWidths[s]};
    // Dividing the remaining bytes avoids the overflow that count * RecordSize could have. With
    // 100 bytes left and 12-byte records, a count of 8 passes and 9 fails.
    if (count > (size - at) / RecordSize(section)) {
      Invalid();
    }
    at += count * RecordSize(section);
    sections_[s] = section;
  }
  // The sections must fill the image exactly, so trailing bytes are a format fault too.
  if (at != size || sections_[0].count == 0) {
    Invalid();
  }
  // Record 0 of the unigrams is mandatory: the fallback of 0 fails the test below when it is
  // absent. The negated comparison and isfinite also turn away NaN.
  float probe = Lookup(Unigrams(), 0, 0);
  if (!std::isfinite(probe) || !(probe > 0) || probe > 1) {
    Invalid();
  }
  unknownProbability_ = probe;
}

std::uint64_t SentenceNgram::KeyAt(const Section& section, std::uint64_t index) const {
  const std::uint64_t offset = section.offset + index * RecordSize(section);
  if (index >= section.count || offset > bytes_.size() ||
      bytes_.size() - offset < RecordSize(section)) {
    Invalid();
  }
  return LoadLittleEndian(bytes_.data() + offset, section.keyWidth);
}

float SentenceNgram::ValueAt(const Section& section, std::uint64_t index) const {
  const std::uint64_t offset = section.offset + index * RecordSize(section);
  if (index >= section.count || offset > bytes_.size() ||
      bytes_.size() - offset < RecordSize(section)) {
    Invalid();
  }
  return LoadF32(bytes_.data() + offset + section.keyWidth);
}

// Relies on keys ascending within the section. Records before low are below the key and those from
// high on are not, so the loop ends on the first candidate for a match.
std::uint64_t SentenceNgram::Find(const Section& section, std::uint64_t key) const {
  std::uint64_t low = 0;
  std::uint64_t high = section.count;
  while (low < high) {
    std::uint64_t mid = low + (high - low) / 2;
    if (KeyAt(section, mid) < key) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

float SentenceNgram::Lookup(const Section& section, std::uint64_t key, float fallback) const {
  std::uint64_t index = Find(section, key);
  if (index == section.count || KeyAt(section, index) != key) {
    return fallback;
  }
  return ValueAt(section, index);
}

// Interpolates from the lowest order up: w1 scales the unigram into the bigram level, and w2
// scales that sum into the trigram level. With u = 0.01, w1 = 0.5, b = 0.2, w2 = 0.4 and t = 0.1,
// p is 0.4 * (0.005 + 0.2) + 0.1 = 0.182, whose log is about -1.70. Absent probabilities count as
// 0 and absent weights as 1, so an unseen context passes the lower order through unscaled.
double SentenceNgram::LogProbabilityOf(std::uint64_t x, std::uint64_t y, std::uint64_t z,
                                       bool includeUnigram) const {
  double u = includeUnigram ? static_cast<double>(Lookup(Unigrams(), z, unknownProbability_)) : 0;
  double b = Lookup(Bigrams(), y * kShift21 + z, 0);
  double w1 = Lookup(ContextWeights(), y, 1);
  double t = Lookup(Trigrams(), x * kShift42 + y * kShift21 + z, 0);
  double w2 = Lookup(PairWeights(), x * kShift21 + y, 1);
  double p = w2 * (w1 * u + b) + t;
  return std::log(std::max(p, kFloor));
}

double SentenceNgram::LogProbability(std::u16string_view older, std::u16string_view previous,
                                     std::u16string_view current, bool includeUnigram) const {
  return LogProbabilityOf(SentenceNgramCodePoint(older), SentenceNgramCodePoint(previous),
                          SentenceNgramCodePoint(current), includeUnigram);
}

// Tests whether the record exists, whatever its value, which a Lookup with fallback 0 could not
// tell from a stored 0.
bool SentenceNgram::HasObservedBigramOf(std::uint64_t y, std::uint64_t z) const {
  const std::uint64_t key = y * kShift21 + z;
  std::uint64_t index = Find(Bigrams(), key);
  return index < Bigrams().count && KeyAt(Bigrams(), index) == key;
}

bool SentenceNgram::HasObservedBigram(std::u16string_view previous,
                                      std::u16string_view current) const {
  return HasObservedBigramOf(SentenceNgramCodePoint(previous), SentenceNgramCodePoint(current));
}

CachedSentenceNgram::CachedSentenceNgram(const SentenceNgram& ngram)
    : ngram_(&ngram), probabilities_(kProbabilitySlots), bigrams_(kBigramSlots) {}

double CachedSentenceNgram::LogProbability(std::u16string_view older, std::u16string_view previous,
                                           std::u16string_view current, bool includeUnigram) const {
  const std::uint64_t x = SentenceNgramCodePoint(older);
  const std::uint64_t y = SentenceNgramCodePoint(previous);
  const std::uint64_t z = SentenceNgramCodePoint(current);
  const std::uint64_t key = x * kShift42 + y * kShift21 + z + (includeUnigram ? 0 : kNoUnigramFlag);
  // The slot count is 2^18, so without mixing the remainder would depend on z alone and every
  // context of one character would compete for one slot.
  ProbabilitySlot& slot = probabilities_[Fmix64(key) % kProbabilitySlots];
  // The valid flag is needed because 0 is a real key, that of three texts without a code point. A
  // different key in the slot is simply overwritten.
  if (!slot.valid || slot.key != key) {
    slot = {key, ngram_->LogProbabilityOf(x, y, z, includeUnigram), true};
  }
  return slot.value;
}

bool CachedSentenceNgram::HasObservedBigram(std::u16string_view previous,
                                            std::u16string_view current) const {
  const std::uint64_t y = SentenceNgramCodePoint(previous);
  const std::uint64_t z = SentenceNgramCodePoint(current);
  const std::uint64_t key = y * kShift21 + z;
  BigramSlot& slot = bigrams_[Fmix64(key) % kBigramSlots];
  if (!slot.valid || slot.key != key) {
    slot = {key, ngram_->HasObservedBigramOf(y, z), true};
  }
  return slot.observed;
}

// Members are built in declaration order, which this chain needs: the model reads the mapped bytes
// and the caches keep a pointer to the model.
MappedSentenceNgram::MappedSentenceNgram(const std::filesystem::path& path)
    : mapping_(path, kModelSizeLimit), ngram_(mapping_.Bytes()), cached_(ngram_) {}

}  // namespace tolvane::core
