#include "tools/table_data/table_text_writer.h"

#include <gtest/gtest.h>

#include "core/table/text/text_primitives.h"

namespace tolvane::tools {
namespace {

using core::LexiconRow;

std::vector<LexiconRow> ReadBack(std::u16string_view text) {
  core::LexiconLineParser parser(true, u"+", u"-");
  std::vector<LexiconRow> rows;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = std::min(text.find(u'\n', start), text.size());
    for (LexiconRow& row : parser.Parse(text.substr(start, end - start))) {
      rows.push_back(std::move(row));
    }
    start = end + 1;
  }
  return rows;
}

TEST(TableTextWriter, RowsReadBackAsWritten) {
  const LexiconRow rows[] = {
      {u"wq", u"你", 597727619},   {u"a", u"工", -3},
      {u"zzd", u"100", 0},          // an integer text is not taken for the weight
      {u"ab", u"a b", 1},           // blank inside a text
      {u"ab", u"C#", 2},            // "#" would start a comment
      {u"ab", u"\\", 3},            // a lone backslash
      {u"ab", u"\\t", 4},           // a backslash before a letter that is an escape
      {u"ab", u"x\ty", 5},          // TAB inside a text
      {u"ab", u"x\r\ny", 6},        // a CR LF pair
      {u"ab", u"{添加}", 7},        // a directive as text, not at the line start
      {u"ab", u"显示\x1E提交", 8},  // display and commit
      {u"ab", u"=>", 9},            // "=>" at the start is plain text
      {u"a-b;c", u"符", 10},        // code-like punctuation in codes
  };
  for (const LexiconRow& row : rows) {
    std::optional<std::u16string> line = FormatTableRow(row);
    ASSERT_TRUE(line.has_value()) << static_cast<int>(row.weight);
    std::vector<LexiconRow> back = ReadBack(*line);
    ASSERT_EQ(back.size(), 1u) << static_cast<int>(row.weight);
    EXPECT_EQ(back[0], row) << static_cast<int>(row.weight);
  }
}

TEST(TableTextWriter, RowsTheGrammarCannotExpressAreRefused) {
  const LexiconRow rows[] = {
      {u"你", u"好", 1},    // code not code-like
      {u"", u"好", 1},      // no code
      {u"ab", u"x\ny", 1},  // lone line feed
      {u"ab", u"a=>b", 1},  // would read as display and commit
      {u"AB", u"好", 1},    // codes read back in lower case
  };
  for (const LexiconRow& row : rows) {
    EXPECT_FALSE(FormatTableRow(row).has_value()) << static_cast<int>(row.text.size());
  }
  // Without its weight a row of weight 1 would read back with weight 0.
  EXPECT_FALSE(FormatTableRow({u"ab", u"好", 1}, false).has_value());
  EXPECT_EQ(FormatTableRow({u"ab", u"好", 0}, false), u"ab 好");
}

TEST(TableTextWriter, TableKeepsHeaderCountsSkippedRows) {
  const LexiconRow rows[] = {{u"a", u"工", 2}, {u"ab", u"x\ny", 1}, {u"b", u"了", 1}};
  std::size_t skipped = 0;
  std::u16string text = FormatTable(u"# header\n", rows, skipped);
  EXPECT_EQ(skipped, 1u);
  EXPECT_TRUE(text.starts_with(u"# header\n"));
  std::vector<LexiconRow> back = ReadBack(text);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0], rows[0]);
  EXPECT_EQ(back[1], rows[2]);
}

}  // namespace
}  // namespace tolvane::tools
