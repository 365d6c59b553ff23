// Seeded random input through the image reader, the byte decoder and the line parser: every
// input either gives a usable result or the reader's stated error, and nothing crashes.

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/table/lexicon/compact_lexicon.h"
#include "core/table/lexicon/lexicon_text_format.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::core {
namespace {

const std::set<std::string> kImageErrors = {
    "invalid NCLX image size",       "unsupported NCLX header/version", "truncated NCLX sections",
    "invalid NCLX offset endpoints", "invalid NCLX offset order",       "invalid NCLX text id",
    "invalid NCLX sorted index",     "duplicate/unsorted NCLX code"};

// Reads every code and candidate of an image that validated: nothing may fail.
void ReadEverything(const CompactLexicon& lexicon) {
  for (std::uint32_t n = 0; n < lexicon.CodeCount(); ++n) {
    std::u16string code = lexicon.Code(n);
    ASSERT_TRUE(lexicon.Find(code).has_value());
    for (std::uint32_t r = 0; r < lexicon.CandidateCount(n); ++r)
      lexicon.Candidate(n, r);
  }
}

void ExpectImageReadOrStatedError(std::vector<std::uint8_t> image) {
  try {
    CompactLexicon lexicon(std::move(image));
    ReadEverything(lexicon);
  } catch (const std::runtime_error& error) {
    EXPECT_TRUE(kImageErrors.contains(error.what())) << error.what();
  }
}

TEST(LexiconRobustness, DamagedImagesGiveAStatedError) {
  std::mt19937 random(20240601);
  std::vector<AssembledRow> rows = {
      {u"a", {u"啊", u"阿"}}, {u"ab", {u"x\u001Ey"}}, {u"b", {}}, {u"中", {u"啊"}}};
  const std::vector<std::uint8_t> good = CompactLexicon::Build(rows).Image();
  for (int round = 0; round < 4000; ++round) {
    std::vector<std::uint8_t> image = good;
    switch (round % 3) {
      case 0:  // flip a few bytes
        for (int k = 1 + int(random() % 4); k > 0; --k)
          image[random() % image.size()] ^= random();
        break;
      case 1:  // cut or extend
        image.resize(random() % (good.size() + 8));
        break;
      default:  // random bytes behind a valid header
        image.resize(20 + random() % 120);
        for (std::size_t i = 8; i < image.size(); ++i)
          image[i] = std::uint8_t(random() % 6);
        break;
    }
    ExpectImageReadOrStatedError(std::move(image));
  }
}

TEST(LexiconRobustness, RandomTextNeverBreaksDecoderOrParser) {
  std::mt19937 random(424242);
  // Bytes that matter to the decoder and the grammar, with plenty of noise.
  using namespace std::string_view_literals;
  const std::string_view interesting =
      "\xEF\xBB\xBF\xFE\xFF\x00\x80\xC0\xE0\xED\xF0\xF4\t\r\n #\\=>-+ {}"sv;
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    for (int n = int(random() % 64); n > 0; --n) {
      bytes += random() % 2 ? interesting[random() % interesting.size()] : char(random());
    }
    auto policy = round % 2 ? TextBomPolicy::Utf32Aware : TextBomPolicy::Standard;
    std::u16string text =
        DecodeLexiconBytes(std::as_bytes(std::span(bytes.data(), bytes.size())), policy);
    EXPECT_LE(text.size(), bytes.size() + 1);
    LexiconLineParser parser(round % 3 != 0, u"+", u"-");
    for (const LexiconRow& row : parser.Parse(text)) {
      EXPECT_FALSE(row.text.empty());
      EXPECT_EQ(TrimText(row.code), row.code);
    }
    EXPECT_EQ(TextElementStarts(text).size(), TextElementCount(text));
  }
}

}  // namespace
}  // namespace tolvane::core
