/*
 * Checks the tables derived from lexicon rows and the annotation text put together from them.
 * Small row lists go through BuildLexiconMetadata, and the tests compare the code of each text,
 * the code sets and the symbol flags with values worked out by hand. Notes and splits come from
 * files in a temporary folder instead, and the last test joins all three kinds of table for one
 * candidate. Code sets are compared as key lists in sorted order, not in the order of adding.
 */
#include "core/table/lexicon/lexicon_metadata.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "composition_fixture.h"
#include "core/table/lexicon/row_sources.h"

using tolvane::core::testing::TempFolder;

namespace tolvane::core {
namespace {

using Rows = std::vector<AssembledRow>;
using Keys = std::vector<std::u16string>;

TEST(CodeSetTest, FoldsCaseAndCopiesOnWrite) {
  CodeSet first;
  EXPECT_FALSE(first.Contains(u"a"));
  first.Add(u"Ab");
  // Equal to "Ab" but for case, so it adds nothing, and the spelling added first is the one kept.
  first.Add(u"aB");
  first.Add(u"ß");
  // Copied before "c" is added, to show that a later Add to one set does not reach the other.
  const CodeSet shared = first;
  first.Add(u"c");
  EXPECT_TRUE(first.Contains(u"AB"));
  EXPECT_TRUE(first.Contains(u"c"));
  EXPECT_FALSE(shared.Contains(u"c"));
  EXPECT_EQ(first.Keys(), (Keys{u"Ab", u"c", u"ß"}));
  EXPECT_EQ(shared.Keys(), (Keys{u"Ab", u"ß"}));
}

TEST(BuildLexiconMetadataTest, CodesPrefixesAndLongestTextCodes) {
  const Rows rows = {{u"ni", {u"你", u"尼"}},  {u"nih", {u"你"}}, {u"", {u"空"}},
                     {u"wo", {u"显\u001E我"}}, {u"w", {u"我"}},   {u"xy", {u"甲"}},
                     {u"ab", {u"甲"}}};
  const LexiconMetadata metadata = BuildLexiconMetadata(rows);
  const TextMap expectedCodes = {{u"你", u"nih"}, {u"尼", u"ni"}, {u"我", u"wo"}, {u"甲", u"xy"}};
  EXPECT_EQ(*metadata.textCodes, FlatTextMap(expectedCodes));
  EXPECT_EQ(metadata.codePrefixes.Keys(), (Keys{u"a", u"n", u"ni", u"w", u"x"}));
  // A unique code has one candidate and is not the start of a longer code: w has one candidate but
  // wo extends it, and ni fails on both counts.
  EXPECT_EQ(metadata.uniqueCodes.Keys(), (Keys{u"ab", u"nih", u"wo", u"xy"}));
  EXPECT_TRUE(metadata.annotations->empty());
  EXPECT_TRUE(metadata.splits->empty());
}

TEST(BuildLexiconMetadataTest, ShortSymbolFlagsAndImmediateCodes) {
  struct Case {
    const char* label;
    Rows rows;
    std::uint8_t semicolon, slash, bracket, z;
    Keys immediate;
  };
  // An immediate code is a symbol code with one candidate that no other code extends. The z flag
  // needs a code starting with a, in either case, and is cleared by a z inside such a code as az,
  // though not by zzz. It does not need a z code to exist, as the last case shows.
  const std::vector<Case> cases = {
      {"an extended symbol code waits", {{u";", {u"；"}}, {u";a", {u"："}}}, 1, 0, 0, 0, {u";a"}},
      {"a lone symbol code commits", {{u";", {u"；"}}}, 1, 0, 0, 0, {u";"}},
      {"two candidates wait", {{u"/", {u"、", u"／"}}, {u"[", {u"【"}}}, 0, 1, 1, 0, {u"["}},
      {"z codes need a code starting with a",
       {{u"zz", {u"甲"}}, {u"zaz", {u"乙"}}},
       0,
       0,
       0,
       0,
       {}},
      {"z inside a code clears the z flag",
       {{u"a", {u"工"}}, {u"az", {u"乙"}}, {u"zz", {u"甲"}}},
       0,
       0,
       0,
       0,
       {}},
      {"z starts symbol codes, compared case-insensitively",
       {{u"A", {u"工"}},
        {u"z", {u"甲"}},
        {u"Zy", {u"乙"}},
        {u"zx", {u"丙", u"丁"}},
        {u"zzz", {u"戊"}}},
       0,
       0,
       0,
       1,
       {u"Zy", u"zzz"}},
      {"codes equal but for case extend each other",
       {{u"a", {u"工"}}, {u"z", {u"甲"}}, {u"Z", {u"乙"}}},
       0,
       0,
       0,
       1,
       {}},
      {"semicolon and z symbols together", {{u"a", {u"工"}}, {u";", {u"；"}}}, 1, 0, 0, 1, {u";"}},
  };
  for (const Case& c : cases) {
    const LexiconMetadata metadata = BuildLexiconMetadata(c.rows);
    EXPECT_EQ(metadata.semicolonSymbol, c.semicolon) << c.label;
    EXPECT_EQ(metadata.slashSymbol, c.slash) << c.label;
    EXPECT_EQ(metadata.bracketSymbol, c.bracket) << c.label;
    EXPECT_EQ(metadata.zSymbol, c.z) << c.label;
    EXPECT_EQ(metadata.immediateSymbolCodes.Keys(), c.immediate) << c.label;
  }
}

// A second build from rows of the same key takes the first one's tables, each for what it is:
// the three code sets are of one type and must not stand in for one another.
TEST(BuildLexiconMetadataTest, SharedTablesOfEqualRowsKeepTheirKinds) {
  const Rows rows = {{u"ab", {u"甲"}}, {u"abc", {u"乙"}}, {u";a", {u"；"}}};
  const SourceKey key = AssembledRowsKey(rows);
  const LexiconMetadata first = BuildSharedLexiconMetadata(rows, key);
  const LexiconMetadata second = BuildSharedLexiconMetadata(rows, key);
  // Compares the shared pointers, so it holds only if both builds use the same table object, not
  // merely equal ones.
  EXPECT_EQ(second.textCodes, first.textCodes);
  for (const LexiconMetadata* metadata : {&first, &second}) {
    // The three expected lists differ from one another, so a set handed out in place of another
    // would be noticed.
    EXPECT_EQ(metadata->uniqueCodes.Keys(), (Keys{u";a", u"abc"}));
    EXPECT_EQ(metadata->codePrefixes.Keys(), (Keys{u";", u"a", u"ab"}));
    EXPECT_EQ(metadata->immediateSymbolCodes.Keys(), (Keys{u";a"}));
    EXPECT_EQ(metadata->semicolonSymbol, 1);
  }
  // Other rows build their own.
  const Rows other = {{u"ab", {u"丙"}}};
  EXPECT_EQ(BuildSharedLexiconMetadata(other, AssembledRowsKey(other)).textCodes->at(u"丙"), u"ab");
}

TEST(LoadTextMetadataTest, NotesAppendAndSplitsReplace) {
  TempFolder temp;
  const auto folder = temp.path();
  // A value ends at the next white space, so "second extra" adds only "second", joined to the
  // earlier note by a space. Comments, blank lines and a key without a value are skipped.
  temp.write("a.注释", "你 nǐ\n# 你 comment\n\n你\tsecond extra\n好\n好 \\s\n");
  // The escapes are decoded after the line is split: otherwise the space from \s would cut the key
  // "x y" in two.
  temp.write("a.拆分", "你 亻尔\n你 亻尔二\n好 女子\nx\\sy a\\tb\n");
  temp.write("b.txt", "你 ignored\n");
  temp.write("dir.注释/x.注释", "你 nested\n");
  // Opening a pipe that has no writer would block, so the loader must pass over it despite its
  // matching name. The folder with a matching name is likewise not entered.
  ASSERT_EQ(::mkfifo((folder / "pipe.注释").c_str(), 0600), 0);

  const TextMap notes = LoadTextMetadata(folder, false);
  EXPECT_EQ(notes, (TextMap{{u"你", u"nǐ second"}, {u"好", u" "}}));
  const TextMap splits = LoadTextMetadata(folder, true);
  EXPECT_EQ(splits, (TextMap{{u"你", u"亻尔二"}, {u"好", u"女子"}, {u"x y", u"a\tb"}}));
  // An empty path, or one that names a file, gives an empty map and no error.
  EXPECT_TRUE(LoadTextMetadata({}, false).empty());
  EXPECT_TRUE(LoadTextMetadata(folder / "b.txt", false).empty());
}

TEST(CandidateAnnotationTest, JoinsSplitsCodesAndNotes) {
  LexiconMetadata metadata;
  metadata.splits = std::make_shared<const TextMap>(TextMap{{u"你", u"亻尔"}, {u"好", u"女子"}});
  metadata.textCodes = std::make_shared<const FlatTextMap>(TextMap{{u"你", u"wq"}, {u"好", u"vb"}});
  metadata.annotations = std::make_shared<const TextMap>(TextMap{{u"你好", u"问候"}});
  struct Case {
    std::u16string entry;
    bool full, showSplits, showAnnotations;
    std::u16string expected;
  };
  // Splits and codes are looked up for each character, notes for the whole entry, so 你 alone has
  // no note. The full form shows all three parts whatever the other two flags say; the short form
  // has no codes and puts a space between its parts. 们 has neither split nor code, so 你们 gives
  // nothing.
  const std::vector<Case> cases = {
      {u"你好", true, false, false, u"亻尔·女子 | wq·vb | 问候"},
      {u"你", true, false, false, u"亻尔 | wq"},
      {u"你们", true, true, true, u""},
      {u"你好", false, true, true, u"亻尔·女子 问候"},
      {u"你好", false, false, true, u"问候"},
      {u"你好", false, true, false, u"亻尔·女子"},
      {u"你", false, false, true, u""},
      {u"你好\u001E你", true, true, true, u""},
      {u"", true, true, true, u""},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(CandidateAnnotation(c.entry, metadata, c.full, c.showSplits, c.showAnnotations),
              c.expected)
        << "case " << i;
  }
  // A split missing for one character drops the whole split part.
  LexiconMetadata partial = metadata;
  partial.splits = std::make_shared<const TextMap>(TextMap{{u"你", u"亻尔"}});
  EXPECT_EQ(CandidateAnnotation(u"你好", partial, true, false, false), u"wq·vb | 问候");
}

}  // namespace
}  // namespace tolvane::core
