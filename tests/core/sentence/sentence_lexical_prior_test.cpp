/*
 * Checks the lexical prior, a hashed bit-array word filter that scores text by its best split into
 * known words. Image builds a file in memory: a 32-byte header from PriorHeader, then the bit
 * array that Insert fills word by word. The tests read such images back, break one property at a
 * time to see which error is thrown, and finally query the embedded image.
 */
#include "core/sentence/sentence_lexical_prior.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/sentence/embedded_sentence_data.h"
#include "core/table/settings/utf8_text.h"
#include "sentence_model_fixture.h"

namespace tolvane::core {
namespace {

using testing::PutLittleEndian;

struct PriorHeader {
  std::uint32_t version = 1;
  std::uint32_t entries = 1;
  std::uint32_t bits = 4096;
  std::int32_t hashes = 6;
  std::uint32_t minimum = 2;
  std::int32_t maximum = 4;
};

// The membership rule written out again, so the reader is checked against an image made apart
// from it.
void Insert(std::vector<std::byte>& image, const PriorHeader& header, std::u16string_view word) {
  std::uint64_t h1 = 2166136261ULL;
  std::uint64_t h2 = 16777619ULL;
  for (std::uint8_t b : platform::EncodeUtf8Text(word, false)) {
    h1 = (h1 * 131 + b + 17) % 4294967291ULL;
    h2 = (h2 * 137 + b + 53) % 4294967291ULL;
  }
  std::uint64_t step = h2 < 2 ? 1 : h2;
  for (std::uint64_t p = 0; p < static_cast<std::uint64_t>(header.hashes); ++p) {
    // Probe p lands at h1 + step * p + 97 * p * p, modulo the bit count: p = 2 adds 2 * step + 388
    // to h1.
    std::uint64_t bit = (h1 + (step + 97 * p) * p) % header.bits;
    // Bits fill each byte from the lowest up: bit 10 sets value 4 in byte 33, the second after the
    // header.
    image[32 + bit / 8] |= std::byte{static_cast<std::uint8_t>(1U << (bit % 8))};
  }
}

std::vector<std::byte> Image(const PriorHeader& header, std::vector<std::u16string> words) {
  // 4096 bits give 32 + 512 = 544 bytes. The entries field is taken from the header as it stands,
  // not from the number of words.
  std::vector<std::byte> image(32 + header.bits / 8);
  std::memcpy(image.data(), "NRSLEX01", 8);
  PutLittleEndian(image, 8, header.version, 4);
  PutLittleEndian(image, 12, header.entries, 4);
  PutLittleEndian(image, 16, header.bits, 4);
  PutLittleEndian(image, 20, static_cast<std::uint32_t>(header.hashes), 4);
  PutLittleEndian(image, 24, header.minimum, 4);
  PutLittleEndian(image, 28, static_cast<std::uint32_t>(header.maximum), 4);
  for (const auto& word : words) {
    Insert(image, header, word);
  }
  return image;
}

TEST(SentenceLexicalPrior, ScoresTheBestSegmentation) {
  const std::vector<std::byte> image =
      Image({}, {u"中华", u"人民", u"共和国", u"中国", u"国人", u"社会主义", u"e\u0301中"});
  SentenceLexicalPrior prior(image);
  // In these cases a word of two clusters adds 1.0, of three 1.2 and of four 1.4, and characters
  // outside a word add nothing. So 中华 + 人民 + 共和国 is 1.0 + 1.0 + 1.2 = 3.2.
  struct Case {
    std::u16string text;
    double score;
  } cases[] = {
      {u"", 0},
      {u"中", 0},
      {u"中国", 1.0},
      {u"中国人民", 2.0},
      {u"中华人民共和国", 3.2},
      {u"中国人", 1.0},  // overlapping words never add up
      {u"社会主义", 1.4},
      {u"社会主义人民", 2.4},
      {u"e\u0301中", 1.0},  // a letter with a combining mark is one cluster
      {u"他们", 0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(prior.Score(c.text), c.score, 1e-12) << c.score;
  }
}

// edit changes the header before the image is built, patch changes the finished bytes; a case uses
// one and leaves the other as a no-op.
struct HeaderCase {
  const char* name;
  std::function<void(PriorHeader&)> edit;
  std::function<void(std::vector<std::byte>&)> patch;
  const char* error;
};

TEST(SentenceLexicalPrior, RejectsBadImages) {
  auto keep = [](PriorHeader&) {};
  auto none = [](std::vector<std::byte>&) {};
  const char* magic = "Invalid lexical prior magic";
  const char* header = "Invalid lexical prior header";
  const HeaderCase cases[] = {
      {"31 bytes", keep, [](auto& b) { b.resize(31); }, magic},
      {"magic", keep, [](auto& b) { b[7] = std::byte{'2'}; }, magic},
      {"version", [](auto& h) { h.version = 2; }, none, header},
      {"no entries", [](auto& h) { h.entries = 0; }, none, header},
      {"bits 12", [](auto& h) { h.bits = 12; }, none, header},
      {"no hashes", [](auto& h) { h.hashes = 0; }, none, header},
      {"33 hashes", [](auto& h) { h.hashes = 33; }, none, header},
      {"minimum 1", [](auto& h) { h.minimum = 1; }, none, header},
      {"maximum 17", [](auto& h) { h.maximum = 17; }, none, header},
      {"maximum below minimum", [](auto& h) { h.minimum = 3, h.maximum = 2; }, none, header},
      {"extra byte", keep, [](auto& b) { b.push_back(std::byte{0}); }, header},
  };
  for (const HeaderCase& c : cases) {
    PriorHeader h;
    c.edit(h);
    // No words are passed, so Insert never runs with the zero hashes or the 12 bits of a bad
    // header.
    std::vector<std::byte> image = Image(h, {});
    c.patch(image);
    try {
      SentenceLexicalPrior prior(image);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), c.error) << c.name;
    }
  }
  // The largest values accepted: 33 hashes and a maximum of 17 are rejected above.
  PriorHeader widest;
  widest.hashes = 32;
  widest.maximum = 16;
  EXPECT_NO_THROW(SentenceLexicalPrior(Image(widest, {u"中国"})));
}

TEST(SentenceLexicalPrior, EmbeddedImageKnowsCommonWords) {
  std::span<const std::byte> image = EmbeddedLexicalPriorImage();
  ASSERT_EQ(image.size(), 150032U);
  const SentenceLexicalPrior& prior = SentenceLexicalPrior::Embedded();
  EXPECT_EQ(&prior, &SentenceLexicalPrior::Embedded());
  EXPECT_NEAR(prior.Score(u"我们"), 1.0, 1e-12);
  // 我们 and 国家 give 1.0 each; 的 between them adds nothing.
  EXPECT_NEAR(prior.Score(u"我们的国家"), 2.0, 1e-12);
  // A string of rare characters is no word; a false positive here would be one in a million.
  EXPECT_EQ(prior.Score(u"龘靐齉"), 0);
}

}  // namespace
}  // namespace tolvane::core
