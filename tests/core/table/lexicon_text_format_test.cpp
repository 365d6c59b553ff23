/*
 * Checks how lexicon files turn into rows, one layer at a time: bytes to UTF-16, a file to lines,
 * lines to rows, and single tokens to numbers or entries. Most tests walk a table of inputs and
 * expected results, so a new rule usually means a new table line. File tests write into a
 * temporary folder and read back through the same functions a caller would use. The parser carries
 * state from line to line while it waits for the end of YAML front matter, so tests choose its
 * starting state explicitly.
 */
#include "core/table/lexicon/lexicon_text_format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "composition_fixture.h"

namespace tolvane::core {
namespace {

using ::testing::ElementsAre;

std::u16string Decode(std::string_view bytes, TextBomPolicy policy = TextBomPolicy::Standard) {
  return DecodeLexiconBytes(std::as_bytes(std::span(bytes.data(), bytes.size())), policy);
}

std::vector<std::u16string> Lines(const std::filesystem::path& path) {
  std::vector<std::u16string> lines;
  ReadLexiconLines(
      path, [&](std::u16string_view line) { lines.emplace_back(line); }, TextBomPolicy::Standard);
  return lines;
}

TEST(DecodeLexiconBytes, PicksTheEncodingByByteOrderMark) {
  using namespace std::string_view_literals;
  // «A中😀» in every encoding the files may use.
  struct Case {
    // The sv suffix keeps embedded zero bytes, which a plain literal would end at. The marks are
    // separate literals because A is a hex digit: written directly after \xBF it would become part
    // of that escape.
    std::string_view bytes;
  } cases[] = {
      {"A\xE4\xB8\xAD\xF0\x9F\x98\x80"sv},
      {"\xEF\xBB\xBF"
       "A\xE4\xB8\xAD\xF0\x9F\x98\x80"sv},
      {"\xFF\xFE"
       "A\x00\x2D\x4E\x3D\xD8\x00\xDE"sv},
      {"\xFE\xFF\x00"
       "A\x4E\x2D\xD8\x3D\xDE\x00"sv},
      {"\x00\x00\xFE\xFF\x00\x00\x00"
       "A\x00\x00\x4E\x2D\x00\x01\xF6\x00"sv},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Decode(c.bytes), u"A中😀");
  // FF FE 00 00 is ambiguous. The standard policy reads a UTF-16 mark followed by the units 0,
  // 0x41 and 0; the expected string needs its explicit length because it starts with a zero.
  EXPECT_EQ(Decode("\xFF\xFE\x00\x00\x41\x00\x00\x00"sv), std::u16string(u"\0A\0", 3));
  // With the UTF-32 aware policy the same four bytes are one mark, and 41 00 00 00 is a single
  // character.
  EXPECT_EQ(Decode("\xFF\xFE\x00\x00\x41\x00\x00\x00"sv, TextBomPolicy::Utf32Aware), u"A");
  EXPECT_EQ(Decode(""), u"");
  EXPECT_EQ(Decode("a\xEF\xBB\xBF"), u"a\uFEFF");  // a mark later on is text
}

TEST(DecodeLexiconBytes, ReplacesEachIllFormedSubpart) {
  using namespace std::string_view_literals;
  // One U+FFFD stands for the longest prefix that could still have become a character. F0 9F 98 is
  // such a prefix and gives one; in ED A0 80 the second byte can't follow ED, so each byte gives
  // its own.
  struct Case {
    std::string_view bytes;
    std::u16string_view text;
  } cases[] = {
      {"\xE0\x80\x41", u"\uFFFD\uFFFDA"},
      {"\xF0\x9F\x98", u"\uFFFD"},
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},
      {"\xF5\x80", u"\uFFFD\uFFFD"},
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xE4\xB8x", u"\uFFFDx"},
      {"\xC3\xA9\x80", u"é\uFFFD"},
      {"\xFF\xFE\x00\xD8\x41\x00"sv, u"\uFFFDA"},   // unpaired high surrogate
      {"\xFF\xFE\x00\xDC\x41"sv, u"\uFFFD\uFFFD"},  // lone low, then a single byte
      {"\x00\x00\xFE\xFF\x00\x00\xD8\x00\x00\x11\x00\x00\x00"sv, u"\uFFFD\uFFFD\uFFFD"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Decode(c.bytes), c.text) << c.bytes.size();
  // After the mark and "A" comes 00 00 11 00, which is 0x110000 and just past the last code point,
  // then one byte too few for a unit. Each gives one replacement.
  EXPECT_EQ(
      Decode("\xFF\xFE\x00\x00\x41\x00\x00\x00\x00\x00\x11\x00\x42"sv, TextBomPolicy::Utf32Aware),
      u"A\uFFFD\uFFFD");
}

// CR, LF and CRLF each end a line, with CRLF counted once. A line end at the end of the file adds
// no empty line, so "\n" is one empty line while an empty file has none.
TEST(ReadLexiconLines, SplitsAtEveryLineEnd) {
  testing::TempFolder folder;
  struct Case {
    std::string_view content;
    std::vector<std::u16string> lines;
  } cases[] = {
      {"a\nb", {u"a", u"b"}},
      {"a\nb\n", {u"a", u"b"}},
      {"\n", {u""}},
      {"a\r\rb", {u"a", u"", u"b"}},
      {"", {}},
      {"a\r\nb\r\n\r\n", {u"a", u"b", u""}},
      {"\xEF\xBB\xBFx\n", {u"x"}},
      {"x\n\xEF\xBB\xBFy", {u"x", u"\uFEFFy"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Lines(folder.write("lines.txt", c.content)), c.lines) << c.content;
  }
}

TEST(ReadLexiconLines, ReadsOnlyRegularFiles) {
  testing::TempFolder folder;
  // Returning normally is a failure too, so a path that is silently read as empty can't pass.
  auto expectOpenError = [](const std::filesystem::path& path) {
    try {
      Lines(path);
      ADD_FAILURE() << path;
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "Cannot open lexicon file");
    }
  };
  expectOpenError(folder.path() / "missing.txt");
  expectOpenError(folder.path());
  auto fifo = folder.path() / "x.txt";
  // This has to be an assertion: if the pipe were not created, the path would be missing and the
  // next check would pass for the wrong reason.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  expectOpenError(fifo);  // must not wait for a writer

  auto target = folder.write("real.txt", "r");
  // A link is judged by its target, so one that leads to a regular file is read.
  std::filesystem::create_symlink(target, folder.path() / "link.txt");
  EXPECT_THAT(Lines(folder.path() / "link.txt"), ElementsAre(u"r"));
}

TEST(ReadLexiconFile, SkipsYamlFrontMatterAndStopsOnCallbackFailure) {
  testing::TempFolder folder;
  const std::string table = "# comment\n你\tni\t100\n...\n你\tni\t100\n好 hao\n";
  std::vector<LexiconRow> rows;
  auto collect = [&](LexiconRow row) { rows.push_back(std::move(row)); };
  // The row ahead of "..." belongs to the front matter and is dropped. The mixed-case name shows
  // that the extension is matched without regard to case.
  ReadLexiconFile(folder.write("a.Dict.YAML", table), collect, u"+", u"-");
  EXPECT_THAT(rows, ElementsAre(LexiconRow{u"ni", u"你", 100}, LexiconRow{u"hao", u"好", 0}));

  rows.clear();
  ReadLexiconFile(folder.write("a.txt", table), collect, u"+", u"-");
  EXPECT_EQ(rows.size(), 4u);  // "..." is a row of its own here

  int seen = 0;
  // Reads the a.txt written above, so this step must come after it. The callback's own exception
  // reaches the caller, and no further row is delivered after the first.
  EXPECT_THROW(ReadLexiconFile(
                   folder.path() / "a.txt",
                   [&](LexiconRow) {
                     ++seen;
                     throw std::logic_error("stop");
                   },
                   u"+", u"-"),
               std::logic_error);
  EXPECT_EQ(seen, 1);
}

// A code-like first token makes the rest texts, and a trailing number applies to each of them;
// otherwise the text comes first. In "ni 你 2147483648" the number doesn't fit 32 bits and becomes
// a second text, while in "ni 100" it is the only text there is.
TEST(LexiconLineParser, ReadsBothRowForms) {
  struct Case {
    std::u16string_view line;
    std::vector<LexiconRow> rows;
  } cases[] = {
      {u"ni 你 尼 100", {{u"ni", u"你", 100}, {u"ni", u"尼", 100}}},
      {u"你\tni\t100", {{u"ni", u"你", 100}}},
      {u"你 100 ni", {{u"ni", u"你", 100}}},
      {u"你 ni", {{u"ni", u"你", 0}}},
      {u"你好", {{u"", u"你好", 0}}},
      {u"你好\t100", {{u"", u"你好", 100}}},
      {u"你好\tNi\tx\textra", {{u"Ni", u"你好", 0}}},
      {u"abc 你 # note", {{u"abc", u"你", 0}}},
      {u"ABC 你", {{u"abc", u"你", 0}}},
      {u"a\\#b 你", {{u"你", u"a#b", 0}}},
      {u"ni 你 x=>y 5", {{u"ni", u"你", 5}, {u"ni", u"x\u001Ey", 5}}},
      {u"ni a=>a", {{u"ni", u"a", 0}}},
      {u"ni =>a", {{u"ni", u"=>a", 0}}},
      {u"ni 100", {{u"ni", u"100", 0}}},
      {u"ni 你 -3", {{u"ni", u"你", -3}}},
      {u"ni 你 2147483648", {{u"ni", u"你", 0}, {u"ni", u"2147483648", 0}}},
      {u"ni 你 +7", {{u"ni", u"你", 7}}},
      {u"ni\\s 你\\t", {{u"你\\t", u"ni ", 0}}},  // "ni\s" is not code-like: text first
      {u"x;/[]'-= a\\nb", {{u"x;/[]'-=", u"a\r\nb", 0}}},
      {u"{添加}ni\t你", {}},
      {u"{删除}ni 你", {}},
      {u"  # 你 ni", {}},
      {u"", {}},
      {u"\\# ", {{u"", u"#", 0}}},
  };
  for (const Case& c : cases) {
    // The true argument starts the parser in the body, so rows count from the first line.
    LexiconLineParser parser(true, u"+", u"-");
    EXPECT_EQ(parser.Parse(c.line), c.rows) << std::string(c.line.begin(), c.line.end()).size();
  }
}

TEST(LexiconLineParser, WaitsForTheEndOfYamlFrontMatter) {
  LexiconLineParser parser(false, u"+", u"-");
  EXPECT_TRUE(parser.Parse(u"ni 你").empty());
  // A comment that contains the dots does not end the front matter; the trimmed line has to be
  // exactly "...".
  EXPECT_TRUE(parser.Parse(u"# ...").empty());
  EXPECT_FALSE(parser.inBody);
  EXPECT_TRUE(parser.Parse(u" ... ").empty());
  EXPECT_TRUE(parser.inBody);
  EXPECT_THAT(parser.Parse(u"你\tni\t100"), ElementsAre(LexiconRow{u"ni", u"你", 100}));
}

TEST(ParseIntegerToken, AcceptsOnlyPlainDecimalIntegers) {
  using namespace std::string_view_literals;
  struct Case {
    // The sign texts are configurable. ASCII "-" still works when the minus is set to "−", but not
    // when it is "x" or empty.
    std::u16string_view token, plus, minus;
    bool ok;
    std::int32_t value;
  } cases[] = {
      {u" 42 ", u"+", u"-", true, 42},
      {u"+7", u"+", u"-", true, 7},
      {u"- 7", u"+", u"-", false, 0},
      {u"−7", u"+", u"−", true, -7},
      {u"-7", u"+", u"−", true, -7},
      {u"-7", u"+", u"x", false, 0},
      {u"-7", u"", u"", false, 0},
      {u"2147483647", u"+", u"-", true, 2147483647},
      {u"-2147483648", u"+", u"-", true, -2147483647 - 1},
      {u"2147483648", u"+", u"-", false, 0},
      {u"-2147483649", u"+", u"-", false, 0},
      {u"99999999999999999999", u"+", u"-", false, 0},
      {u"12\t\0\0"sv, u"+", u"-", true, 12},
      {u"12\0 "sv, u"+", u"-", false, 0},
      {u"0x10", u"+", u"-", false, 0},
      {u"1e3", u"+", u"-", false, 0},
      {u"1,000", u"+", u"-", false, 0},
      {u"", u"+", u"-", false, 0},
      {u"+", u"+", u"-", false, 0},
      {u"\u3000"
       u"5",
       u"+", u"-", false, 0},  // only ASCII blanks are skipped
      {u"１２", u"+", u"-", false, 0},
      {u"正5", u"正", u"负", true, 5},
      {u"负5", u"正", u"负", true, -5},
  };
  for (const Case& c : cases) {
    // A refused token must leave the output untouched, so 1234 has to survive; the value column is
    // not used for those cases.
    std::int32_t out = 1234;
    EXPECT_EQ(ParseIntegerToken(c.token, out, c.plus, c.minus), c.ok) << c.token.size();
    EXPECT_EQ(out, c.ok ? c.value : 1234);
  }
}

// The first "=>" separates display from commit and becomes U+001E, but only with text on both
// sides. Equal sides collapse into one, compared after decoding: "\s=>\s" gives a single space.
// Blanks are trimmed before escapes are decoded, so an escaped blank survives.
TEST(EntryTokens, DecodeEscapesThenSplitDisplayFromCommit) {
  struct Case {
    std::u16string_view token, entry;
  } cases[] = {
      {u"  x=>y ", u"x\u001Ey"},
      {u"a=>a", u"a"},
      {u"=>a", u"=>a"},
      {u"a=>", u"a=>"},
      {u"a=>b=>c", u"a\u001Eb=>c"},
      {u" \t ", u""},
      {u"\\\\t", u"\\t"},
      {u"\\t", u"\t"},
      {u"\\n", u"\r\n"},
      {u"\\s=>\\s", u" "},
      {u"\\x\\", u"\\x\\"},
      {u"a\\s=>b", u"a \u001Eb"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseLexiconEntryToken(c.token), c.entry);
  // Escapes are consumed from left to right: the first two backslashes make one, and only the
  // third pairs with the n.
  EXPECT_EQ(DecodeLexiconEscapes(u"\\\\\\n"), u"\\\r\n");
}

}  // namespace
}  // namespace tolvane::core
