/*
 * Checks the n-gram model on small images built in memory. SampleImage fills the sections as plain
 * maps, WriteNgramImage turns them into bytes, and Expected recomputes the interpolation from the
 * same maps, so that the model and its cached wrapper can be compared with it. Further tests
 * damage the maps or the bytes and accept only the format error, and the last one reads an image
 * through a mapped file.
 */
#include "core/sentence/sentence_ngram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "sentence_model_fixture.h"

namespace tolvane::core {
namespace {

using testing::NgramImage;
using testing::PutLittleEndian;
using testing::TempFolder;
using testing::WriteFile;
using testing::WriteNgramImage;

constexpr std::uint64_t kJia = 0x7532;   // 甲
constexpr std::uint64_t kYi = 0x4E59;    // 乙
constexpr std::uint64_t kBing = 0x4E19;  // 丙
// Lies above U+FFFF, so in UTF-16 it is a surrogate pair that has to be read as one code point.
constexpr std::uint64_t kExtB = 0x20000;

// Code points end at 0x10FFFF, which fits in 21 bits, so the parts of a key never overlap and
// three of them take 63 bits. Pair(2, 3) is 2 * 2097152 + 3 = 4194307.
std::uint64_t Pair(std::uint64_t y, std::uint64_t z) {
  return (y << 21) + z;
}
std::uint64_t Triple(std::uint64_t x, std::uint64_t y, std::uint64_t z) {
  return (x << 42) + (y << 21) + z;
}

// Key 0 of the unigrams holds the probability of unknown text. Some entries are left out on
// purpose of the lookups, such as a context weight for 丙, so the defaults in Expected are used
// too.
NgramImage SampleImage() {
  NgramImage image;
  image.unigrams = {{0, 0.01f},  {2, 0.05f},   {3, 0.04f},    {kBing, 0.15f},
                    {kYi, 0.1f}, {kJia, 0.2f}, {kExtB, 0.02f}};
  image.bigrams = {{Pair(2, kJia), 0.3f},
                   {Pair(kJia, kYi), 0.4f},
                   {Pair(kYi, kBing), 0.25f},
                   {Pair(kExtB, kJia), 0.05f}};
  image.contextWeights = {{2, 0.5f}, {kJia, 0.45f}, {kYi, 0.6f}};
  image.trigrams = {{Triple(2, kJia, kYi), 0.2f}, {Triple(kJia, kYi, kBing), 0.3f}};
  image.pairWeights = {{Pair(2, kJia), 0.35f}, {Pair(kJia, kYi), 0.4f}};
  return image;
}

// The cast to the map's own key type lets one helper serve sections whose keys differ in width.
template <typename Map>
double Value(const Map& map, std::uint64_t key, double fallback) {
  auto found = map.find(static_cast<typename Map::key_type>(key));
  return found == map.end() ? fallback : static_cast<double>(found->second);
}

// The interpolation, computed from the sections directly.
double Expected(const NgramImage& image, std::uint64_t x, std::uint64_t y, std::uint64_t z,
                bool includeUnigram) {
  // An unseen `z` takes the probability stored under key 0. Below, a missing weight counts as 1
  // and a missing bigram or trigram as 0, so an unknown context falls through to the shorter one
  // unchanged.
  double u = includeUnigram ? Value(image.unigrams, z, Value(image.unigrams, 0, 0)) : 0;
  // For 2, 甲, 乙 with the unigram: 0.35 * (0.45 * 0.1 + 0.4) + 0.2 = 0.35575.
  double p = Value(image.pairWeights, Pair(x, y), 1) *
                 (Value(image.contextWeights, y, 1) * u + Value(image.bigrams, Pair(y, z), 0)) +
             Value(image.trigrams, Triple(x, y, z), 0);
  // The floor keeps the logarithm finite, at about -690.8, when nothing matches and the unigram is
  // left out.
  return std::log(std::max(p, 1e-300));
}

struct Token {
  std::u16string text;
  std::uint64_t codePoint;
};

// Text that is not exactly one code point maps to 0, the key of the unknown: the empty text,
// several characters, and surrogates in the wrong order. A lone surrogate keeps its own value.
const Token kTokens[] = {
    {u"", 0},       {u"\u0002", 2},       {u"\u0003", 3},         {u"甲", kJia},
    {u"乙", kYi},   {u"丙", kBing},       {u"\U00020000", kExtB}, {u"甲乙", 0},
    {u"甲乙丙", 0}, {u"\xDC00\xD800", 0}, {u"\xD800", 0xD800},
};

TEST(SentenceNgram, CodePointsOfTexts) {
  for (const Token& token : kTokens) {
    EXPECT_EQ(SentenceNgramCodePoint(token.text), token.codePoint);
  }
}

// Runs all 11 * 11 * 11 token triples, with and without the unigram, twice over.
TEST(SentenceNgram, InterpolatesAndCachesAlike) {
  const NgramImage image = SampleImage();
  const std::vector<std::byte> bytes = WriteNgramImage(image);
  SentenceNgram ngram(bytes);
  CachedSentenceNgram cached(ngram);
  // Counts expected probabilities above 0.02, so that the test cannot pass on floor values alone.
  int interpolated = 0;
  for (int pass = 0; pass < 2; ++pass) {  // the second pass answers from the caches
    for (const Token& x : kTokens) {
      for (const Token& y : kTokens) {
        for (const Token& z : kTokens) {
          for (bool unigram : {true, false}) {
            double expected = Expected(image, x.codePoint, y.codePoint, z.codePoint, unigram);
            ASSERT_NEAR(ngram.LogProbability(x.text, y.text, z.text, unigram), expected, 1e-12);
            // The cache has to return the very same double, so this is an exact comparison; the
            // one above allows for Expected doing its own arithmetic.
            ASSERT_EQ(cached.LogProbability(x.text, y.text, z.text, unigram),
                      ngram.LogProbability(x.text, y.text, z.text, unigram));
            interpolated += expected > std::log(0.02) ? 1 : 0;
          }
        }
        // Here `y` is the earlier token and `x` the later one, which is why the pair is turned
        // round.
        bool observed = image.bigrams.contains(Pair(y.codePoint, x.codePoint));
        ASSERT_EQ(ngram.HasObservedBigram(y.text, x.text), observed);
        ASSERT_EQ(cached.HasObservedBigram(y.text, x.text), observed);
      }
    }
  }
  EXPECT_GT(interpolated, 0);
}

// These values are written out by hand, so they would also show a mistake that Expected and the
// model had in common. The first is the logarithm of 0.436.
TEST(SentenceNgram, HandWorkedValues) {
  const std::vector<std::byte> bytes = WriteNgramImage(SampleImage());
  SentenceNgram ngram(bytes);
  // 丙 after 甲 乙: 0.4 · (0.6 · 0.15 + 0.25) + 0.3.
  EXPECT_NEAR(ngram.LogProbability(u"甲", u"乙", u"丙", true),
              std::log(0.4f * (0.6f * 0.15f + 0.25f) + 0.3f), 1e-6);
  // Nothing known: the unknown probability; without the unigram, the floor.
  EXPECT_NEAR(ngram.LogProbability(u"", u"", u"丁", true), std::log(0.01f), 1e-7);
  EXPECT_NEAR(ngram.LogProbability(u"", u"", u"丁", false), std::log(1e-300), 1e-9);
}

// `edit` changes the maps before the image is written and `patch` changes the finished bytes, so a
// case can break either the contents or the layout.
struct ImageEdit {
  const char* name;
  std::function<void(NgramImage&)> edit;
  std::function<void(std::vector<std::byte>&)> patch;
  bool valid;
};

TEST(SentenceNgram, ValidatesTheImage) {
  auto keep = [](NgramImage&) {};
  auto none = [](std::vector<std::byte>&) {};
  // The byte offsets follow the layout: the version is at 8, the unigram count at 12 to 15, and
  // seven records of 8 bytes start at 16. The bigram count therefore begins at 72, and the top bit
  // of byte 79 is its sign. Cutting to 11 or 15 bytes ends the image inside the version or the
  // unigram count. Changing the number of sample unigrams moves these offsets.
  const ImageEdit cases[] = {
      {"sample", keep, none, true},
      {"11 bytes", keep, [](auto& b) { b.resize(11); }, false},
      {"15 bytes", keep, [](auto& b) { b.resize(15); }, false},
      {"magic", keep, [](auto& b) { b[7] = std::byte{'2'}; }, false},
      {"version 2", keep, [](auto& b) { PutLittleEndian(b, 8, 2, 4); }, false},
      {"no unigrams", [](auto& i) { i = {}; }, none, false},
      {"negative unigram count", keep, [](auto& b) { b[15] |= std::byte{0x80}; }, false},
      {"negative bigram count", keep, [](auto& b) { b[16 + 8 * 7 + 7] |= std::byte{0x80}; }, false},
      {"one spare byte", keep, [](auto& b) { b.push_back(std::byte{0}); }, false},
      {"one missing byte", keep, [](auto& b) { b.pop_back(); }, false},
      {"unknown probability 0", [](auto& i) { i.unigrams[0] = 0; }, none, false},
      {"unknown probability 1.5", [](auto& i) { i.unigrams[0] = 1.5f; }, none, false},
      {"unknown probability NaN",
       [](auto& i) { i.unigrams[0] = std::numeric_limits<float>::quiet_NaN(); }, none, false},
      {"unknown probability infinite",
       [](auto& i) { i.unigrams[0] = std::numeric_limits<float>::infinity(); }, none, false},
      {"no record of key 0", [](auto& i) { i.unigrams.erase(0); }, none, false},
      {"unknown probability 1", [](auto& i) { i.unigrams[0] = 1; }, none, true},
  };
  for (const ImageEdit& c : cases) {
    NgramImage image = SampleImage();
    c.edit(image);
    std::vector<std::byte> bytes = WriteNgramImage(image);
    c.patch(bytes);
    if (c.valid) {
      // The braces matter: with parentheses this statement would declare a new variable called
      // `bytes`.
      EXPECT_NO_THROW(SentenceNgram{bytes}) << c.name;
      continue;
    }
    // Written out as a try block because the message is compared as well as the type.
    try {
      SentenceNgram ngram(bytes);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), "Invalid sentence n-gram V2 image") << c.name;
    }
  }
}

// Every truncation and single-byte change either fails with the format error or gives an
// image whose queries answer or fail with it: never a read outside the image.
TEST(SentenceNgram, DamagedImagesFailCleanly) {
  const std::vector<std::byte> good = WriteNgramImage(SampleImage());
  // The queries sit inside the try block too, since damage may show only when a record is looked
  // up. An exception of another type escapes and fails the test.
  auto exercise = [](std::span<const std::byte> bytes) {
    try {
      SentenceNgram ngram(bytes);
      for (const Token& y : kTokens) {
        for (const Token& z : kTokens) {
          (void)ngram.LogProbability(u"\u0002", y.text, z.text, true);
          (void)ngram.HasObservedBigram(y.text, z.text);
        }
      }
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), "Invalid sentence n-gram V2 image");
    }
  };
  for (std::size_t size = 0; size < good.size(); ++size) {
    // A copy of exactly the right size, so that a read past its end is a fault.
    std::vector<std::byte> cut(good.begin(), good.begin() + static_cast<long>(size));
    exercise(cut);
  }
  for (std::size_t at = 0; at < good.size(); ++at) {
    // Flips the lowest bit, the highest bit, which is the sign in the last byte of a count, and
    // all eight bits. A changed probability can still leave a valid image, so no failure is
    // demanded.
    for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
      std::vector<std::byte> bytes = good;
      bytes[at] ^= std::byte{flip};
      exercise(bytes);
    }
  }
}

TEST(MappedSentenceNgram, MapsAFileAndReportsMappingErrors) {
  // Declared before `mapped`, so it is destroyed after it, when the mapping is gone.
  TempFolder folder;
  const NgramImage image = SampleImage();
  MappedSentenceNgram mapped(WriteFile(folder.path() / "n.bin", WriteNgramImage(image)));
  EXPECT_NEAR(mapped.Cached().LogProbability(u"\u0002", u"甲", u"乙", true),
              Expected(image, 2, kJia, kYi, true), 1e-12);
  // A file that cannot be mapped gives a runtime_error, which keeps it apart from the
  // invalid_argument of a malformed image.
  EXPECT_THROW(MappedSentenceNgram(folder.path() / "missing"), std::runtime_error);
}

}  // namespace
}  // namespace tolvane::core
