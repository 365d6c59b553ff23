/*
 * Checks the steps from raw sentence input to lattice edges: normalising the text, telling digits,
 * reading the rank suffix behind a code and listing the words that begin at a position. The edge
 * table runs every row against one small lexicon and compares whole lists, so the order of the
 * edges counts as much as their content. Failures are told apart by exception type, and a stop
 * request by its message too.
 */
#include "core/sentence/sentence_edges.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace tolvane::core {
namespace {

TEST(SentenceRawTest, NormalizeDropsWhiteSpaceAndLowerCases) {
  // White space includes the ideographic space U+3000. The last row is a lone high surrogate,
  // which passes through unchanged instead of being replaced or refused.
  const std::pair<std::u16string, std::u16string> cases[] = {{u" AB c", u"abc"},
                                                             {u"", u""},
                                                             {u" \u3000\t", u""},
                                                             {u"Ab`Ni;1", u"ab`ni;1"},
                                                             {u"\xD800x", u"\xD800x"}};
  for (const auto& [raw, normal] : cases)
    EXPECT_EQ(NormalizeSentenceRaw(raw), normal);
}

TEST(SentenceRawTest, DigitRangesAreSortedNdRanges) {
  EXPECT_EQ(DigitRanges.front().first, u'0');
  EXPECT_EQ(DigitRanges.back().last, u'\xFF19');
  for (std::size_t i = 1; i < DigitRanges.size(); ++i) {
    // Comparing each end with the next beginning proves order and the absence of overlap at once.
    EXPECT_LT(DigitRanges[i - 1].last, DigitRanges[i].first);
  }
  for (const char16_t unit : {u'0', u'9', u'\x0663', u'\xFF10'})
    EXPECT_TRUE(IsDecimalDigitUnit(unit));
  // All but the letter are direct neighbours of a digit range, such as U+066A just after the
  // Arabic-Indic nine, so a range one unit too wide would show.
  for (const char16_t unit : {u'/', u':', u'\x066A', u'a', u'\xFF1A'}) {
    EXPECT_FALSE(IsDecimalDigitUnit(unit));
  }
}

TEST(SentenceRawTest, RankSuffixes) {
  struct Case {
    std::u16string raw;
    std::uint64_t end;
    std::uint64_t after;
    std::int32_t rank;
  };
  // Rank 0 means that no candidate was chosen. A single "0" stands for the tenth, so "ab0c" gives
  // rank 10 and stops at 3, while "ab00c" consumes both zeros, moves to 4 and chooses nothing.
  const Case cases[] = {
      {u"ab", 2, 2, 0},       {u"ab'", 2, 3, 3},   {u"ab;", 2, 3, 2},
      {u"ab0c", 2, 3, 10},    {u"ab00c", 2, 4, 0}, {u"ab05", 2, 4, 5},
      {u"ab12x", 2, 4, 12},   {u"abx", 2, 2, 0},   {u"ab2147483647", 2, 12, 2147483647},
      {u"ab\xFF11", 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.raw.begin(), c.raw.end()));
    const auto [after, rank] = ReadSentenceCodeSuffix(c.raw, c.end);
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(rank, c.rank);
  }
  // Position 2, the end of "ab", is still valid and gives no rank; 3 lies past it.
  EXPECT_THROW(ReadSentenceCodeSuffix(u"ab", 3), std::out_of_range);
  // Other decimal digits throw when they stand where a suffix is read, whether first or after an
  // ASCII digit. The table's last row reads at 1, where "b" ends the suffix before the full-width
  // digit is reached.
  EXPECT_THROW(ReadSentenceCodeSuffix(u"ab\x0663", 2), std::invalid_argument);
  EXPECT_THROW(ReadSentenceCodeSuffix(u"ab1\xFF11", 2), std::invalid_argument);
  // One more than the largest signed 32-bit value: it must throw and not wrap to a negative rank.
  EXPECT_THROW(ReadSentenceCodeSuffix(u"ab2147483648", 2), std::overflow_error);
  EXPECT_THROW(ReadSentenceCodeSuffix(u"ab99999999999", 2), std::overflow_error);
}

SentenceLexicon EdgeLexicon() {
  // 北京 is the only word of two characters. Inside longer input, "abc" with automatic selection
  // offers 丁 and 戊 but passes over it.
  const std::vector<SentenceLexiconRow> rows = {{u"a", {u"啊", u"阿"}},
                                                {u"ab", {u"甲", u"乙", u"丙"}},
                                                {u"abc", {u"丁", u"北京", u"戊"}},
                                                {u"x_", {u"叉"}}};
  SentenceLexicon lexicon = SentenceLexicon::Build(rows, {}, {}, nullptr);
  const std::vector<SentenceLexiconRow> pinyin = {{u"ni", {u"你", u"尼"}}};
  lexicon.AddPinyin(pinyin, nullptr);
  return lexicon;
}

// An edge written as text, end, rank, whole, code length and backquote.
struct EdgeView {
  std::u16string text;
  std::uint64_t end;
  std::int32_t rank;
  // True if code and suffix together span all of the raw input, as "ab;" does and the first "ab"
  // of "abab" does not.
  bool whole;
  // Counts the backquote but not the rank suffix: "`ni;" ends at 4 with a code length of 3.
  std::uint64_t codeLength;
  bool backquote;
  bool operator==(const EdgeView&) const = default;
};

// GoogleTest finds this function through the argument's namespace and uses it in failure messages.
// It prints the length of the text because a narrow stream cannot write UTF-16 strings.
void PrintTo(const EdgeView& e, std::ostream* out) {
  *out << e.text.size() << "-unit text, end " << e.end << ", rank " << e.rank << ", whole "
       << e.whole << ", length " << e.codeLength << ", backquote " << e.backquote;
}

struct WordCase {
  const char* name;
  std::u16string raw;
  std::uint64_t start;
  bool autoSelect;
  // An edge must end beyond this position: 2 drops the "ab" that ends at 2, and -1 drops nothing.
  std::int64_t minEnd;
  // With automatic selection on, the shortest code that offers more than its first word inside
  // longer input. For "ab" in "abab", 2 gives all three words; for "ab" in "abcab", 3 gives only
  // 甲.
  std::int32_t minimum;
  // Makes "_" a key that picks the first word: "a_b" then gives 啊 with rank 1, ending at 2, and
  // "x_" no longer matches as a code.
  bool singleCodeSpace;
  std::vector<EdgeView> edges;
};
const WordCase kWordCases[] = {
    {"whole code offers all",
     u"ab",
     0,
     false,
     -1,
     3,
     false,
     {{u"甲", 2, 0, true, 2, false}, {u"乙", 2, 0, true, 2, false}, {u"丙", 2, 0, true, 2, false}}},
    {"inner code offers first", u"abab", 0, false, -1, 3, false, {{u"甲", 2, 0, false, 2, false}}},
    {"long codes offer one-token words",
     u"abab",
     0,
     true,
     -1,
     2,
     false,
     {{u"甲", 2, 0, false, 2, false},
      {u"乙", 2, 0, false, 2, false},
      {u"丙", 2, 0, false, 2, false}}},
    {"below the long-code length",
     u"abcab",
     0,
     true,
     -1,
     3,
     false,
     {{u"甲", 2, 0, false, 2, false},
      {u"丁", 3, 0, false, 3, false},
      {u"戊", 3, 0, false, 3, false}}},
    {"one unit needs a suffix", u"a1b", 0, false, -1, 3, false, {{u"啊", 2, 1, false, 1, false}}},
    {"one unit alone is whole",
     u"a",
     0,
     false,
     -1,
     3,
     false,
     {{u"啊", 1, 0, true, 1, false}, {u"阿", 1, 0, true, 1, false}}},
    {"second rank", u"ab;", 0, false, -1, 3, false, {{u"乙", 3, 2, true, 2, false}}},
    {"third rank", u"ab'", 0, false, -1, 3, false, {{u"丙", 3, 3, true, 2, false}}},
    {"missing rank", u"ab0", 0, false, -1, 3, false, {}},
    {"double zero selects nothing",
     u"ab00",
     0,
     false,
     -1,
     3,
     false,
     {{u"甲", 4, 0, true, 2, false}, {u"乙", 4, 0, true, 2, false}, {u"丙", 4, 0, true, 2, false}}},
    {"no word at a slash", u"ab/ab", 2, false, -1, 3, false, {}},
    {"no word at a bracket", u"ab[ab", 2, false, -1, 3, false, {}},
    {"minimum end", u"abab", 0, false, 2, 3, false, {}},
    {"beyond the end", u"ab", 2, false, -1, 3, false, {}},
    {"underscore without space mode", u"a_b", 0, false, -1, 3, false, {}},
    {"underscore picks the first", u"a_b", 0, false, -1, 3, true, {{u"啊", 2, 1, false, 1, false}}},
    {"underscore in a code", u"x_", 0, false, -1, 3, false, {{u"叉", 2, 0, true, 2, false}}},
    {"underscore codes skipped", u"x_", 0, false, -1, 3, true, {}},
    {"space mode one unit needs rank", u"a", 0, false, -1, 3, true, {}},
    {"backquote offers all",
     u"`niab",
     0,
     false,
     -1,
     3,
     false,
     {{u"你", 3, 0, false, 3, true}, {u"尼", 3, 0, false, 3, true}}},
    {"backquote with rank", u"`ni;", 0, false, -1, 3, false, {{u"尼", 4, 2, true, 3, true}}},
};

TEST(SentenceEdgesTest, WordsBeginningAtAPosition) {
  const SentenceLexicon lexicon = EdgeLexicon();
  for (const WordCase& c : kWordCases) {
    SCOPED_TRACE(c.name);
    std::vector<EdgeView> edges;
    for (const SentenceEdge& e : SentenceEdges(lexicon, c.raw, c.start, c.autoSelect, c.minEnd,
                                               c.minimum, c.singleCodeSpace, {})) {
      edges.push_back({e.candidate->text, e.end, e.rank, e.whole, e.codeLength, e.backquote});
    }
    EXPECT_EQ(edges, c.edges);
  }
}

TEST(SentenceEdgesTest, StopRequestCancels) {
  const SentenceLexicon lexicon = EdgeLexicon();
  std::stop_source source;
  // Requested before the call, so even two code units of input must notice it.
  source.request_stop();
  try {
    SentenceEdges(lexicon, u"ab", 0, true, -1, 3, false, source.get_token());
    FAIL() << "no cancellation";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Sentence decode canceled");
  }
  // An empty token can never be stopped, so this exception comes from the digit behind the code.
  EXPECT_THROW(SentenceEdges(lexicon, u"ab\x0663", 0, true, -1, 3, false, {}),
               std::invalid_argument);
}

}  // namespace
}  // namespace tolvane::core
