#include "core/table/lexicon/schema_lexicon.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "composition_fixture.h"
#include "core/table/text/text_primitives.h"

namespace fs = std::filesystem;
using tolvane::core::testing::TempFolder;

namespace tolvane::core {
namespace {

std::vector<std::u16string> Candidates(const CompactLexicon& lexicon, std::u16string_view code) {
  std::vector<std::u16string> texts;
  if (const auto found = lexicon.Find(code)) {
    for (std::uint32_t rank = 0; rank < lexicon.CandidateCount(*found); ++rank) {
      texts.push_back(lexicon.Candidate(*found, rank));
    }
  }
  return texts;
}

std::vector<std::u16string> FileNames(const std::vector<fs::path>& paths) {
  std::vector<std::u16string> names;
  for (const fs::path& path : paths) {
    names.push_back(path.filename().u16string());
  }
  return names;
}

void MakeFifo(const fs::path& path) {
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
}

TEST(SchemaLexiconFilesTest, OrdersPreferredThenCollationThenLayoutThenPath) {
  TempFolder temp;
  const fs::path folder = temp.path() / u8"桐码单字";
  for (const char* name :
       {"b.txt", "a.dict.yaml", "桐码单字.txt", "c.TXT", "notes.md", ".txt", "x.dict.yml"}) {
    temp.write(folder / fs::path(reinterpret_cast<const char8_t*>(name)), "");
  }
  fs::create_directories(folder / "sub.txt");
  MakeFifo(folder / "pipe.txt");
  fs::create_symlink(folder / "b.txt", folder / "link.txt");
  fs::create_symlink(folder / "missing", folder / "dangling.txt");

  struct Case {
    const char* label;
    FileNameCollation collate;
    std::vector<std::u16string> expected;
  };
  const std::vector<Case> cases = {
      {"code points",
       CodePointCollation,
       {u"桐码单字.txt", u".txt", u"a.dict.yaml", u"b.txt", u"c.TXT", u"link.txt"}},
      {"reversed",
       [](std::u16string_view a, std::u16string_view b) { return -a.compare(b); },
       {u"桐码单字.txt", u"link.txt", u"c.TXT", u"b.txt", u"a.dict.yaml", u".txt"}},
      // Equal names fall back to ".txt" before ".dict.yaml", then to the path bytes.
      {"all equal",
       [](std::u16string_view, std::u16string_view) { return 0; },
       {u"桐码单字.txt", u".txt", u"b.txt", u"c.TXT", u"link.txt", u"a.dict.yaml"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileNames(GetOrderedLexiconFiles(folder, c.collate)), c.expected) << c.label;
  }
}

TEST(SchemaLexiconFilesTest, PreferredNameIgnoresCaseAndTrailingSeparator) {
  TempFolder temp;
  const fs::path folder = temp.path() / "Wubi";
  temp.write(folder / "a.txt", "");
  temp.write(folder / "WUBI.Dict.Yaml", "");
  EXPECT_EQ(FileNames(GetOrderedLexiconFiles(folder.string() + "/")),
            (std::vector<std::u16string>{u"WUBI.Dict.Yaml", u"a.txt"}));
}

TEST(AssembleCodedRowsTest, GroupsByCodeInWeightOrder) {
  struct Case {
    const char* label;
    std::vector<LexiconRow> rows;
    std::vector<AssembledRow> expected;
  };
  const std::vector<Case> cases = {
      {"case-insensitive codes, higher weight first",
       {{u"ab", u"甲", 10}, {u"AB", u"乙", 20}},
       {{u"ab", {u"乙", u"甲"}}}},
      {"a repeated text keeps its best place",
       {{u"ni", u"你", 1}, {u"ni", u"尼", 5}, {u"ni", u"你", 9}, {u"ni", u"尼", 5}},
       {{u"ni", {u"你", u"尼"}}}},
      {"equal weights keep input order; blank codes are dropped",
       {{u" x ", u"乙", 0}, {u"  ", u"丢", 99}, {u"y", u"丙", 0}, {u"x", u"甲", 0}},
       {{u"x", {u"乙", u"甲"}}, {u"y", {u"丙"}}}},
      {"codes are listed by their best row",
       {{u"a", u"甲", 1}, {u"b", u"乙", 5}, {u"a", u"丙", 9}, {u"c", u"丁", 3}},
       {{u"a", {u"丙", u"甲"}}, {u"b", {u"乙"}}, {u"c", {u"丁"}}}},
      {"the same text under different codes stays under each",
       {{u"a", u"工", 0}, {u"aa", u"工", 0}},
       {{u"a", {u"工"}}, {u"aa", {u"工"}}}},
  };
  for (const Case& c : cases) {
    const std::vector<AssembledRow> rows = AssembleCodedRows(c.rows);
    ASSERT_EQ(rows.size(), c.expected.size()) << c.label;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].code, c.expected[i].code) << c.label;
      EXPECT_EQ(rows[i].candidates, c.expected[i].candidates) << c.label;
    }
  }
}

TEST(AssembleCodedRowsTest, LargeGroupsKeepEachTextOnce) {
  // Forty rows, each of twenty texts twice; weights rise with the row number.
  std::vector<LexiconRow> rows;
  for (int i = 0; i < 40; ++i) {
    rows.push_back({i % 2 == 0 ? u"x" : u"X", u"词" + std::u16string(1, u'a' + i % 20), i});
  }
  std::vector<std::u16string> expected;
  for (int i = 19; i >= 0; --i) {
    expected.push_back(u"词" + std::u16string(1, u'a' + i));
  }
  const std::vector<AssembledRow> assembled = AssembleCodedRows(rows);
  ASSERT_EQ(assembled.size(), 1u);
  EXPECT_EQ(assembled[0].code, u"x");
  EXPECT_EQ(assembled[0].candidates, expected);
}

// The grouping as plainly stated: a stable walk in weight order, one group per folded normalised
// code, each text once. The assembly packs short ASCII codes apart from the others, so the two
// kinds are mixed here, with case pairs on both sides of the split.
std::vector<AssembledRow> PlainAssembly(const std::vector<LexiconRow>& rows) {
  std::vector<std::size_t> order(rows.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return rows[a].weight > rows[b].weight; });
  std::vector<AssembledRow> groups;
  std::map<std::u16string, std::size_t> byKey;
  for (const std::size_t i : order) {
    const std::u16string code = NormalizeCode(rows[i].code);
    if (code.empty()) {
      continue;
    }
    const auto [found, created] = byKey.try_emplace(FoldOrdinalCode(code), groups.size());
    if (created) {
      groups.push_back({code, {}});
    }
    std::vector<std::u16string>& texts = groups[found->second].candidates;
    if (std::find(texts.begin(), texts.end(), rows[i].text) == texts.end()) {
      texts.push_back(rows[i].text);
    }
  }
  return groups;
}

TEST(AssembleCodedRowsTest, AgreesWithPlainGroupingOnRandomRows) {
  const std::vector<std::u16string> codes = {
      u"ab",     u"AB",       u" aB ",           u"abcdefghi", u"ABCDEFGHI", u"\u00C4b", u"\u00E4B",
      u"\u212A", u"k",        u"\u01C5",         u"\u01C6",    u";a",        u"z",       u"",
      u"   ",    u"abcdefgh", u"ABCDEFGH\u00E4", u"\u03C2a",   u"\u03C3A"};
  std::mt19937 random(5);
  for (int round = 0; round < 200; ++round) {
    std::vector<LexiconRow> rows;
    for (int n = int(random() % 40); n > 0; --n) {
      const int weight = int(random() % 5) - 2;
      rows.push_back({codes[random() % codes.size()],
                      std::u16string(1, char16_t(u'\u7532' + random() % 6)),
                      random() % 7 == 0 ? weight * 1'000'000'000 : weight});
    }
    const std::vector<AssembledRow> assembled = AssembleCodedRows(rows);
    const std::vector<AssembledRow> expected = PlainAssembly(rows);
    ASSERT_EQ(assembled.size(), expected.size()) << "round " << round;
    for (std::size_t i = 0; i < assembled.size(); ++i) {
      ASSERT_EQ(assembled[i].code, expected[i].code) << "round " << round;
      ASSERT_EQ(assembled[i].candidates, expected[i].candidates) << "round " << round;
    }
  }
}

TEST(LoadSchemaLexiconTest, AssemblesTablesWordsAdjustmentsAndSideFiles) {
  TempFolder temp;
  const fs::path folder = temp.path() / "demo";
  temp.write(folder / "demo.txt",
             "abcd 甲 5\n"
             "efgh 乙\n"
             "ijkl 丙\n"
             "abcd 甲乙 1\n"
             "甲乙丙\n"    // a codeless word: constructed from the map
             "未知词\n");  // no character codes: dropped
  temp.write(folder / "more.dict.yaml", "---\n...\n乙\tab\t3\n");
  temp.write(folder / u8"构词.txt", "xy 乙\n丙甲\n");
  temp.write(folder / u8"补充语料.txt", "zz 错 1\n北京大学 5000\n");
  temp.write(folder / u8"用户调整.txt", "{置顶}ab\t新\nqq 表\n");
  temp.write(folder / "a.注释", "甲 jiǎ\n");
  temp.write(folder / "a.拆分", "甲 田十\n");
  MakeFifo(folder / "hang.txt");

  const SchemaLexicon schema = LoadSchemaLexicon(folder);
  const CompactLexicon& lexicon = schema.lexicon;
  EXPECT_EQ(Candidates(lexicon, u"abcd"), (std::vector<std::u16string>{u"甲", u"甲乙"}));
  // 乙 constructs with its explicit code "xy": 甲 abcd + 乙 xy + 丙 ijkl -> a x ij.
  EXPECT_EQ(Candidates(lexicon, u"axij"), (std::vector<std::u16string>{u"甲乙丙"}));
  // 构词.txt's codeless word joins the table; its coded row never does.
  EXPECT_EQ(Candidates(lexicon, u"ijab"), (std::vector<std::u16string>{u"丙甲"}));
  EXPECT_FALSE(lexicon.Find(u"xy"));
  EXPECT_FALSE(lexicon.Find(u"zz"));  // supplements never become rows
  // The adjustment file applies its record and is read as a table for other lines.
  EXPECT_EQ(Candidates(lexicon, u"ab"), (std::vector<std::u16string>{u"新", u"乙"}));
  EXPECT_EQ(Candidates(lexicon, u"qq"), (std::vector<std::u16string>{u"表"}));
  EXPECT_EQ(lexicon.CodeCount(), 7u);

  EXPECT_EQ(schema.constructCodes->at(u"乙"), u"xy");
  EXPECT_EQ(schema.constructCodes->at(u"甲"), u"abcd");
  EXPECT_EQ(schema.metadata.annotations->at(u"甲"), u"jiǎ");
  EXPECT_EQ(schema.metadata.splits->at(u"甲"), u"田十");
  EXPECT_EQ(schema.metadata.textCodes->at(u"新"), u"ab");
  ASSERT_EQ(schema.supplements->size(), 1u);
  EXPECT_EQ(schema.supplements->front().text, u"北京大学");
}

TEST(LoadSchemaLexiconTest, EmptyAndMissingFoldersGiveEmptySchemas) {
  TempFolder temp;
  for (const fs::path& folder : {fs::path(), temp.path() / "missing"}) {
    const SchemaLexicon schema = LoadSchemaLexicon(folder);
    EXPECT_EQ(schema.lexicon.CodeCount(), 0u);
    EXPECT_TRUE(schema.constructCodes->empty());
    EXPECT_TRUE(schema.supplements->empty());
    EXPECT_EQ(schema.metadata.zSymbol, 0);
  }
}

TEST(LoadSchemaLexiconTest, EqualFilesShareTheirDerivedTables) {
  TempFolder temp;
  const auto write = [&](const char* name, const char* firstRow) {
    const fs::path folder = temp.path() / name;
    temp.write(folder / (std::string(name) + ".txt"),
               std::string("# ") + name + "\n" + firstRow + "\nabce 甲乙\nefgh 乙\n");
    temp.write(folder / u8"构词.txt", "abcd 甲\n");
    temp.write(folder / "a.注释", "甲 jiǎ\n");
    return folder;
  };
  const fs::path one = write("one", "abcd 甲");
  const fs::path two = write("two", "abcd 甲");
  const fs::path other = write("other", "abcf 甲");

  SchemaLexicon first = LoadSchemaLexicon(one);
  const SchemaLexicon second = LoadSchemaLexicon(two);
  const SchemaLexicon third = LoadSchemaLexicon(other);
  EXPECT_EQ(second.metadata.textCodes, first.metadata.textCodes);
  EXPECT_EQ(second.metadata.annotations, first.metadata.annotations);
  EXPECT_EQ(second.constructCodes, first.constructCodes);
  EXPECT_EQ(&second.lexicon.Image(), &first.lexicon.Image());
  EXPECT_NE(&third.lexicon.Image(), &first.lexicon.Image());
  // A shared image or set that one schema changes is copied first: the other keeps what its
  // files say.
  first.lexicon.ReplaceCandidates(*first.lexicon.Find(u"abce"), {});
  EXPECT_EQ(first.lexicon.CandidateCount(*first.lexicon.Find(u"abce")), 0u);
  EXPECT_EQ(second.lexicon.CandidateView(*second.lexicon.Find(u"abce"), 0), u"甲乙");
  first.metadata.uniqueCodes.Add(u"zzzz");
  EXPECT_TRUE(first.metadata.uniqueCodes.Contains(u"zzzz"));
  EXPECT_FALSE(second.metadata.uniqueCodes.Contains(u"zzzz"));
  EXPECT_TRUE(second.metadata.uniqueCodes.Contains(u"abcd"));
  // A schema that differs in one code shares only what is equal.
  EXPECT_NE(third.metadata.textCodes, first.metadata.textCodes);
  EXPECT_EQ(third.metadata.textCodes->at(u"甲"), u"abcf");
  EXPECT_TRUE(third.metadata.uniqueCodes.Contains(u"abcf"));
  EXPECT_EQ(third.metadata.annotations, first.metadata.annotations);
}

// Tables are shared by what they are made from, and the rows of the table files are not all
// of it: each variant has the base's table files, and differs in one other input.
TEST(LoadSchemaLexiconTest, SharesOnlyWhatEveryInputAgreesOn) {
  TempFolder temp;
  const auto write = [&](const char* name, const char* construction, const char* adjustment) {
    const fs::path folder = temp.path() / name;
    temp.write(folder / "x.txt", "abcd 甲\nefgh 乙\n");
    temp.write(folder / "y.txt", "abce 甲\n");
    temp.write(folder / u8"构词.txt", construction);
    if (adjustment != nullptr) {
      temp.write(folder / u8"用户调整.txt", adjustment);
    }
    temp.write(folder / (std::string(name) + ".注释"), "甲 jiǎ\n");
    return folder;
  };
  const auto reversed = [](std::u16string_view a, std::u16string_view b) {
    return CodePointCollation(b, a);
  };
  const SchemaLexicon base = LoadSchemaLexicon(write("base", "abcd 甲\n", nullptr));
  struct Case {
    const char* label;
    const char* construction;
    const char* adjustment;
    FileNameCollation collate;
    bool sameTextCodes;
    bool sameConstructCodes;
    std::u16string_view text;
    std::u16string_view code;  // of `text` in the variant's text codes
  };
  const Case cases[] = {
      {"equal", "abcd 甲\n", nullptr, CodePointCollation, true, true, u"甲", u"abcd"},
      // The character codes differ; the rows, and so the text codes, do not.
      {"construction", "xyzw 乙\n", nullptr, CodePointCollation, true, false, u"乙", u"efgh"},
      // Adjusted rows; the character codes are those of the rows before the adjustment.
      {"adjustment", "abcd 甲\n", "{置顶}efgh\t丙\n", CodePointCollation, false, true, u"丙",
       u"efgh"},
      // The same files in another order: 甲's first code is another. The character codes come
      // out equal from other rows, and are shared for that.
      {"collation", "abcd 甲\n", nullptr, reversed, false, true, u"甲", u"abce"},
  };
  for (const Case& c : cases) {
    const SchemaLexicon variant =
        LoadSchemaLexicon(write(c.label, c.construction, c.adjustment), c.collate);
    EXPECT_EQ(variant.metadata.textCodes == base.metadata.textCodes, c.sameTextCodes) << c.label;
    EXPECT_EQ(variant.constructCodes == base.constructCodes, c.sameConstructCodes) << c.label;
    EXPECT_EQ(variant.metadata.textCodes->at(std::u16string(c.text)), c.code) << c.label;
    EXPECT_EQ(variant.metadata.annotations, base.metadata.annotations) << c.label;
  }
  EXPECT_EQ(base.constructCodes->at(u"乙"), u"efgh");
}

TEST(LoadSchemaLexiconTest, ConstructionFifoIsIgnored) {
  // A "构词.txt" that is not a regular file contributes nothing, and opening it never hangs.
  TempFolder temp;
  const fs::path folder = temp.path() / "demo";
  temp.write(folder / "demo.txt", "abcd 甲\n");
  MakeFifo(folder / u8"构词.txt");
  const SchemaLexicon schema = LoadSchemaLexicon(folder);
  EXPECT_EQ(schema.lexicon.CodeCount(), 1u);
}

TEST(LoadSchemaLexiconTest, AssemblesTheDebianWubi86Table) {
  const fs::path source = "/usr/share/rime-data/wubi86.dict.yaml";
  ASSERT_TRUE(fs::is_regular_file(source)) << "rime-data-wubi is a listed dependency";
  TempFolder temp;
  const fs::path folder = temp.path() / u8"五笔86";
  fs::create_directories(folder);
  fs::create_symlink(source, folder / u8"五笔86.dict.yaml");

  const SchemaLexicon schema = LoadSchemaLexicon(folder);
  // Counted from the file's body: 136,753 rows, all distinct, under 99,051 codes.
  EXPECT_EQ(schema.lexicon.CodeCount(), 99'051u);
  std::uint64_t candidates = 0;
  for (std::uint32_t code = 0; code < schema.lexicon.CodeCount(); ++code) {
    candidates += schema.lexicon.CandidateCount(code);
  }
  EXPECT_EQ(candidates, 136'753u);
  EXPECT_EQ(Candidates(schema.lexicon, u"g").front(), u"一");
  EXPECT_EQ(Candidates(schema.lexicon, u"wq").front(), u"你");
  // Among equal classes the smallest code serves construction; the longest names the text.
  EXPECT_EQ(schema.constructCodes->at(u"你"), u"wq");
  EXPECT_EQ(schema.metadata.textCodes->at(u"你"), u"wqiy");
}

}  // namespace
}  // namespace tolvane::core
