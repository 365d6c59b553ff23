/*
 * Checks how adjustment records and custom rows reorder, add and remove the candidates of a small
 * lexicon. A test starts from rows of its own, lets the code under test edit them in place and
 * compares the complete result, so a stray change to another code shows up too. Records come in as
 * UTF-16 lines, and in the file test as bytes on disk.
 */
#include "core/table/lexicon/user_adjustment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "composition_fixture.h"

using tolvane::core::testing::TempFolder;

namespace tolvane::core {
namespace {

using Rows = std::vector<AssembledRow>;

// A size mismatch ends only this helper, before the loop could index past the shorter list; the
// calling test carries on.
void ExpectRows(const Rows& actual, const Rows& expected, const char* label) {
  ASSERT_EQ(actual.size(), expected.size()) << label;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(actual[i].code, expected[i].code) << label;
    EXPECT_EQ(actual[i].candidates, expected[i].candidates) << label;
  }
}

const Rows kRows = {{u"ni", {u"尼", u"泥", u"你"}}, {u"wo", {u"我"}}};

TEST(ApplyAdjustmentsTest, EachRecordActsOnTheCandidateOrder) {
  struct Case {
    const char* label;
    std::vector<std::u16string> lines;
    Rows expected;
  };
  // Expected rows that name kRows[1] also check that the record for "ni" leaves "wo" alone.
  const std::vector<Case> cases = {
      {"top moves a word first", {u"{置顶}ni\t你"}, {{u"ni", {u"你", u"尼", u"泥"}}, kRows[1]}},
      {"top inserts an absent word",
       {u"{置顶}ni\t拟"},
       {{u"ni", {u"拟", u"尼", u"泥", u"你"}}, kRows[1]}},
      {"forward swaps with the one before",
       {u"{前移}ni\t你"},
       {{u"ni", {u"尼", u"你", u"泥"}}, kRows[1]}},
      {"forward of the first changes nothing", {u"{前移}ni\t尼"}, kRows},
      {"forward of a missing code creates nothing", {u"{前移}xx\t你"}, kRows},
      {"delete of a missing code creates nothing", {u"{删除}xx\t你"}, kRows},
      {"add moves an existing word last",
       {u"{添加}ni\t尼"},
       {{u"ni", {u"泥", u"你", u"尼"}}, kRows[1]}},
      {"add creates a new code", {u"{添加}ta\t他"}, {kRows[0], kRows[1], {u"ta", {u"他"}}}},
      {"codes are normalised",
       {u"{添加}NI\t拟", u"{添加} wo \t喔"},
       {{u"ni", {u"尼", u"泥", u"你", u"拟"}}, {u"wo", {u"我", u"喔"}}}},
      {"delete then add leaves the word last",
       {u"{删除}ni\t尼", u"{添加}ni\t尼"},
       {{u"ni", {u"泥", u"你", u"尼"}}, kRows[1]}},
      {"a row may lose every candidate", {u"{删除}wo\t我"}, {kRows[0], {u"wo", {}}}},
      {"words are entry tokens",
       {u"{添加}wo\t显=>示\\s"},
       {kRows[0], {u"wo", {u"我", u"显\u001E示 "}}}},
      {"malformed lines are ignored",
       {u"# note", u"", u"{添加}", u"{添加}ni 你", u"{添加}\t你", u"{添加}ni\t", u"{改}ni\t你",
        u"ni\t你", u"{添加} \t你"},
       kRows},
      {"empty pieces between tabs are skipped",
       {u"{置顶}\tni\t\t你\textra"},
       {{u"ni", {u"你", u"尼", u"泥"}}, kRows[1]}},
  };
  for (const Case& c : cases) {
    Rows rows = kRows;
    ApplyAdjustments(rows, c.lines);
    ExpectRows(rows, c.expected, c.label);
  }
}

TEST(ApplyAdjustmentsTest, WordsMatchByCommitText) {
  Rows rows = {{u"ni", {u"你(ni)\u001E你", u"尼", u"你"}}};
  // The first record puts 尼 in front. The second matches by the commit text 你 and moves the first
  // stored match ahead of it, so the display part 显 of the record is not taken over.
  ApplyAdjustments(rows, std::vector<std::u16string>{u"{置顶}ni\t尼", u"{置顶}ni\t显=>你"});
  ExpectRows(rows, {{u"ni", {u"你(ni)\u001E你", u"尼", u"你"}}}, "top keeps the stored entry");
  ApplyAdjustments(rows, std::vector<std::u16string>{u"{删除}ni\t你"});
  ExpectRows(rows, {{u"ni", {u"尼"}}}, "delete removes every match");
}

TEST(ApplyAdjustmentsTest, DuplicateCodesFailBeforeAnyChange) {
  // Both codes normalise to "ab", so a record for "ab" would have two possible rows.
  Rows rows = {{u"ab", {u"甲"}}, {u"AB", {u"乙"}}};
  const Rows before = rows;
  EXPECT_THROW(
      {
        try {
          ApplyAdjustments(rows, std::vector<std::u16string>{u"{删除}ab\t甲"});
        } catch (const std::invalid_argument& error) {
          // The message is checked here and the exception rethrown, because EXPECT_THROW looks
          // only at the type.
          EXPECT_STREQ(error.what(), "Duplicate adjustment code");
          throw;
        }
      },
      std::invalid_argument);
  ExpectRows(rows, before, "unchanged");
}

TEST(ApplyCustomRowsTest, PutsEachWordFirstOnce) {
  Rows rows = kRows;
  // Later lines end up in front: 泥 goes first, then 你 is put before it, giving 你, 泥, 尼. An action
  // prefix has no meaning here and stays part of the code.
  ApplyCustomRows(rows, std::vector<std::u16string>{u"# comment", u"  ", u"ni\t泥", u"ni\t你",
                                                    u"{添加}xx\t字", u"ta\t他"});
  ExpectRows(rows,
             {{u"ni", {u"你", u"泥", u"尼"}}, kRows[1], {u"{添加}xx", {u"字"}}, {u"ta", {u"他"}}},
             "custom");
}

TEST(LoadAdjustmentFileTest, ReadsRegularFilesOnly) {
  TempFolder temp;
  // The byte order mark and the CRLF endings must be stripped, or the first action and the words
  // would not match.
  const auto file = temp.write("adjust.txt", "\xEF\xBB\xBF{置顶}ni\t你\r\n{删除}ni\t泥\r\n");
  Rows rows = kRows;
  LoadAdjustmentFile(rows, file, false);
  ExpectRows(rows, {{u"ni", {u"你", u"尼"}}, kRows[1]}, "file");

  // Opening a FIFO for reading normally blocks until a writer appears, so the file type has to be
  // checked before the open.
  const auto fifo = temp.path() / "fifo.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const auto& path : {fifo, temp.path() / "missing.txt", temp.path()}) {
    rows = kRows;
    LoadAdjustmentFile(rows, path, false);
    ExpectRows(rows, kRows, "not a regular file");
  }
}

}  // namespace
}  // namespace tolvane::core
