/*
 * Covers the path from open data files to a character order: parsing code points, passing selected
 * fields to a callback, summing word frequencies per character, and sorting characters by those
 * sums.
 */
#include <gtest/gtest.h>

#include "table_data_fixture.h"
#include "tools/open_data/character_frequencies.h"
#include "tools/open_data/unihan_fields.h"

namespace tolvane::tools {
namespace {

TEST(OpenData, UnihanCodePoints) {
  const struct {
    std::string_view text;
    std::optional<char32_t> expected;
  } cases[] = {
      {"U+4E00", U'\u4E00'},      {"U+20000", U'\U00020000'}, {"U+10FFFF", U'\U0010FFFF'},
      {"U+110000", std::nullopt}, {"U+4E0", std::nullopt},    {"U+4E00X", std::nullopt},
      {"u+4E00", std::nullopt},   {"", std::nullopt},         {"U+1234567", std::nullopt},
  };
  // The accepted form is a capital "U+" with four to six hex digits, at most 10FFFF, and nothing
  // after them; three or seven digits are refused.
  for (const auto& c : cases) {
    EXPECT_EQ(ParseUnihanCodePoint(c.text), c.expected) << c.text;
  }
}

TEST(OpenData, UnihanFieldsAreFilteredAndMalformedLinesSkipped) {
  testing::TemporaryFolder folder;
  testing::WriteFile(folder.path() / "u.txt",
                     "# comment\tkMandarin\tx\n"
                     "U+597D\tkDefinition\tgood\n"
                     "U+597D\tkMandarin\thǎo\r\n"
                     "U+597D kMandarin hào\n"  // blanks, not tabs
                     "U+XYZ\tkMandarin\tbad\n"
                     "U+4F60\tkTGH\t2013:1\n");
  constexpr std::string_view kFields[] = {"kMandarin", "kTGH"};
  std::vector<std::string> seen;
  ReadUnihanFields(folder.path() / "u.txt", kFields, [&](const UnihanEntry& entry) {
    seen.push_back(std::to_string(entry.codePoint) + " " + std::string(entry.field) + " " +
                   std::string(entry.value));
  });
  // Code points print in decimal: 0x597D is 22909 and 0x4F60 is 20320. The carriage return that
  // ended the first line must not remain in the value.
  EXPECT_EQ(seen, (std::vector<std::string>{"22909 kMandarin hǎo", "20320 kTGH 2013:1"}));
  EXPECT_THROW(ReadUnihanFields(folder.path() / "missing.txt", kFields, [](auto&) {}),
               std::runtime_error);
}

TEST(OpenData, FrequenciesCountEveryOccurrence) {
  CharacterFrequencies frequencies;
  const std::string_view lines[] = {
      "的 318825 uj", "目的 100 n", "的的 5", "AT&T 3 nz", "x", " 7 n", "坏 12x n", "好 -3 a",
      "\xE4\xBD 9 n",  // cut-off UTF-8: no characters
  };
  for (std::string_view line : lines) {
    AddWordFrequencyLine(line, frequencies);
  }
  // A word's count goes to each occurrence of a character in it: 目的 adds 100 and 的的 adds 5 twice.
  // Likewise both letters T of AT&T add 3, giving 6.
  EXPECT_EQ(frequencies[U'的'], 318825u + 100 + 10);
  EXPECT_EQ(frequencies[U'目'], 100u);
  EXPECT_EQ(frequencies[U'T'], 6u);
  // Refused lines are checked with count, since operator[] would insert a zero entry and upset the
  // size check below.
  EXPECT_EQ(frequencies.count(U'坏'), 0u);
  EXPECT_EQ(frequencies.count(U'好'), 0u);
  EXPECT_EQ(frequencies.size(), 5u);  // 的 目 A & T
}

TEST(OpenData, OrderByFrequencyThenCodePoint) {
  CharacterFrequencies frequencies = {{U'一', 5}, {U'是', 9}, {U'乙', 5}};
  // 是 leads with 9; 一 and 乙 tie at 5 and fall back to code point order. 丁 and 七 have no frequency,
  // so they come last, and the second 一 is dropped.
  std::u32string order = OrderByFrequency({U'乙', U'丁', U'一', U'是', U'一', U'七'}, frequencies);
  EXPECT_EQ(order, U"是一乙丁七");
}

}  // namespace
}  // namespace tolvane::tools
