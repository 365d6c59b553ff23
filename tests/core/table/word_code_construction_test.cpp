#include "core/table/lexicon/word_code_construction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvane::core {
namespace {

const ConstructCodeMap kMap = {
    {u"甲", u"abcd"}, {u"乙", u"efgh"}, {u"丙", u"ijkl"}, {u"丁", u"mnop"}, {u"短", u"e"}};

TEST(ConstructWordCodeTest, CombinesCharacterCodesByCount) {
  struct Case {
    std::u16string word;
    std::u16string code;
  };
  const std::vector<Case> cases =
      {
          {u"甲", u"abcd"},         {u"甲乙", u"abef"},
          {u"甲乙丙", u"aeij"},     {u"甲乙丙丁", u"aeim"},
          {u"甲乙丙丁甲", u"aeia"},  // first, second, third and last
          {u"甲，乙", u"abef"},      // removed punctuation
          {u"甲:乙", u"abef"},       // kept, but without a code it is skipped
          {u"甲……乙——丙", u"aeij"},  // doubled ellipsis and dash are removed
          {u"甲…乙", u"abef"},       // a single ellipsis stays and is skipped
          {u"A甲", u"aaab"},         // an ASCII letter counts as itself twice
          {u"3甲", u"abcd"},         // digits are skipped
          {u"甲短", u""},            // a code of one unit cannot give two
          {u"甲乙短", u""},          // nor can the third code
          {u"短甲乙", u"eaef"},      // but a first code of one unit can
          {u"未知", u""},           {u" \t\n", u""},
          {u"e\u0301甲", u"abcd"},  // a cluster without a code is skipped whole
      };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(ConstructWordCode(cases[i].word, kMap), cases[i].code) << "case " << i;
  }
}

TEST(BuildConstructCodeMapTest, ExplicitCodesWinThenTheBestTableCode) {
  const std::vector<LexiconRow> construction = {
      {u" XY ", u"甲", 0},        // normalised
      {u"zz", u"甲", 0},          // first explicit row wins
      {u"qq", u"两个", 0},        // more than one cluster: no entry
      {u"", u"乙丙", 0},          // a word without code: not a character code
      {u"rs", u"显\u001E丁", 0},  // the commit text names the character
  };
  const std::vector<AssembledRow> tables = {
      {u"abcd", {u"甲", u"乙", u"丙", u"戊", u"己", u"庚"}},
      {u"zabc", {u"乙"}},
      {u"oabc", {u"乙", u"丙"}},
      {u"Abce", {u"戊"}},
      {u"abc", {u"己"}},
      {u"b", {u"辛"}},     // one-letter codes never serve
      {u"3abc", {u"庚"}},  // not starting with a letter: lowest class
      {u"wxyz", {u"丁", u"词组"}},
  };
  const ConstructCodeMap map = BuildConstructCodeMap(construction, tables);
  const ConstructCodeMap expected = {
      {u"甲", u"xy"},   {u"丁", u"rs"},  {u"乙", u"abcd"}, {u"丙", u"abcd"},
      {u"戊", u"abcd"}, {u"己", u"abc"}, {u"庚", u"abcd"},
  };
  EXPECT_EQ(map, expected);

  // Class decides before order: z over o, any other letter over z.
  struct Case {
    std::vector<AssembledRow> rows;
    std::u16string winner;
  };
  const std::vector<Case> cases = {
      {{{u"oabc", {u"甲"}}, {u"zabc", {u"甲"}}}, u"zabc"},
      {{{u"zabc", {u"甲"}}, {u"éabc", {u"甲"}}}, u"éabc"},
      {{{u"3abc", {u"甲"}}, {u"oabc", {u"甲"}}}, u"oabc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildConstructCodeMap({}, c.rows).at(u"甲"), c.winner);
  }
}

TEST(AppendInferredRowsTest, KeepsRowsThatGetACode) {
  const std::vector<LexiconRow> rows = {
      {u"", u"甲乙", 7}, {u"", u"未知", 1}, {u"", u"", 0}, {u"", u"显示\u001E丙丁", 3}};
  std::vector<LexiconRow> out = {{u"x", u"旧", 0}};
  AppendInferredRows(rows, kMap, out);
  const std::vector<LexiconRow> expected = {
      {u"x", u"旧", 0}, {u"abef", u"甲乙", 7}, {u"ijmn", u"显示\u001E丙丁", 3}};
  EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace tolvane::core
