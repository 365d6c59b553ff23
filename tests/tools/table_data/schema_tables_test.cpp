/*
 * Checks the steps that derive tables from one list of coded rows: grouping by code, picking
 * single characters, putting traditional forms first, choosing construction codes and writing
 * reading annotations. Several tests pass the result on to the engine's own assembly or word-code
 * functions, so the tables are judged by what the engine makes of them.
 */
#include "tools/table_data/schema_tables.h"

#include <gtest/gtest.h>

#include "core/table/lexicon/schema_lexicon.h"

namespace tolvane::tools {
namespace {

using core::LexiconRow;

// Assembles the rows as the engine does and returns the candidates of the matching code, or an
// empty list if there is none.
std::vector<std::u16string> CandidatesOf(std::span<const LexiconRow> rows,
                                         std::u16string_view code) {
  for (const core::AssembledRow& row : core::AssembleCodedRows(rows)) {
    if (row.code == code) {
      return row.candidates;
    }
  }
  return {};
}

TEST(SchemaTables, GroupingKeepsTheAssembledOrder) {
  const std::vector<LexiconRow> rows = {
      {u"ab", u"甲", 10}, {u"cd", u"丙", 5}, {u"AB", u"乙", 20},
      {u"ab", u"丁", 10}, {u"", u"无", 99},  {u"cd", u"戊", 7},
  };
  // "AB" joins the "ab" group but keeps its spelling. Within a group the higher weight leads, and
  // 甲 stays before 丁 because ties at 10 keep input order. The row without a code is dropped.
  std::vector<LexiconRow> grouped = GroupByCode(rows);
  const std::vector<LexiconRow> expected = {
      {u"AB", u"乙", 20}, {u"ab", u"甲", 10}, {u"ab", u"丁", 10},
      {u"cd", u"戊", 7},  {u"cd", u"丙", 5},
  };
  EXPECT_EQ(grouped, expected);
  for (std::u16string_view code : {u"ab", u"cd"}) {
    EXPECT_EQ(CandidatesOf(grouped, code), CandidatesOf(rows, code));
  }
}

TEST(SchemaTables, SingleCharactersAreOneCluster) {
  const std::vector<LexiconRow> rows = {
      {u"a", u"工", 1},  {u"wqvb", u"你好", 1},     {u"zz", u"e\u0301", 1},
      {u"zx", u"𠀀", 1}, {u"zy", u"你好\x1E你", 1},  // one character committed under a longer
                                                     // display
  };
  // Length is counted in visible characters, not UTF-16 units: e with a combining accent and the
  // surrogate pair 𠀀 both pass. For 你好\x1E你 the part after the separator decides.
  std::vector<LexiconRow> singles = SingleCharacterRows(rows);
  ASSERT_EQ(singles.size(), 4u);
  EXPECT_EQ(singles[0].text, u"工");
  EXPECT_EQ(singles[1].text, u"e\u0301");
  EXPECT_EQ(singles[2].text, u"𠀀");
  EXPECT_EQ(singles[3].code, u"zy");
}

TEST(SchemaTables, TraditionalFormsComeFirstOncePerCode) {
  const std::vector<LexiconRow> grouped = {
      {u"dnv", u"万", 7}, {u"dnv", u"尤", 6}, {u"dnv", u"萬", 1},
      {u"ab", u"发", 5},  {u"cd", u"发", 4},
  };
  const std::unordered_map<char32_t, std::vector<char32_t>> traditional = {{U'万', {U'萬'}},
                                                                           {U'发', {U'發', U'髮'}}};
  // 萬 moves ahead of 万 despite its weight of 1. The three codes end with three rows each, hence
  // nine.
  std::vector<LexiconRow> rows = TraditionalFirstRows(grouped, traditional);
  EXPECT_EQ(CandidatesOf(rows, u"dnv"), (std::vector<std::u16string>{u"萬", u"万", u"尤"}));
  EXPECT_EQ(CandidatesOf(rows, u"ab"), (std::vector<std::u16string>{u"發", u"髮", u"发"}));
  EXPECT_EQ(CandidatesOf(rows, u"cd"), (std::vector<std::u16string>{u"發", u"髮", u"发"}));
  EXPECT_EQ(rows.size(), 9u);  // 萬 is not listed twice under "dnv"
}

TEST(SchemaTables, ConstructionTakesEachCharactersFullCode) {
  const std::vector<LexiconRow> rows = {
      {u"a", u"工", 9},    {u"aaaa", u"工", 1},   {u"wq", u"你", 5},
      {u"wqiy", u"你", 3}, {u"abcd", u"甲", 1},   {u"abce", u"甲", 5},
      {u"zzd", u"⒈", 1},   {u"wqvb", u"你好", 2}, {u"o", u"乙", 1},
  };
  // The longest code wins before weight is considered, so 工 takes aaaa (1) over a (9). Between the
  // equally long codes of 甲, weight 5 beats 1. 乙, with just a one-letter code, gives no row, and
  // the weights are reset to 0.
  const std::vector<LexiconRow> expected = {
      {u"aaaa", u"工", 0}, {u"wqiy", u"你", 0}, {u"abce", u"甲", 0}};
  EXPECT_EQ(ConstructionRows(rows), expected);

  // The engine then builds the table's own word code from them.
  core::ConstructCodeMap map = core::BuildConstructCodeMap(ConstructionRows(rows), {});
  // Two letters are taken from each character's full code: wq from wqiy and aa from aaaa.
  EXPECT_EQ(core::ConstructWordCode(u"你工", map), u"wqaa");
}

TEST(SchemaTables, AnnotationsListEachCharacterOnce) {
  const std::vector<LexiconRow> rows = {{u"vb", u"好", 1},
                                        {u"vbg", u"好", 1},
                                        {u"wqvb", u"你好", 1},
                                        {u"wq", u"你", 1},
                                        {u"aa", u"式", 1}};
  const std::unordered_map<char32_t, std::u16string> readings = {
      {U'好', u"hǎo,hào"}, {U'你', u"nǐ"}, {U'式', u""}};
  // 好 has two codes but gets one line, 你好 gets none as a word, and the empty reading leaves 式 out.
  EXPECT_EQ(FormatAnnotations(u"# r\n", rows, readings), u"# r\n好\thǎo,hào\n你\tnǐ\n");
}

}  // namespace
}  // namespace tolvane::tools
