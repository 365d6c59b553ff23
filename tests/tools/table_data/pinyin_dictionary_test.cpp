/*
 * Checks that dictionary lines turn into lexicon rows and that reading a whole file starts after
 * its front matter.
 */
#include "tools/table_data/pinyin_dictionary.h"

#include <gtest/gtest.h>

#include "table_data_fixture.h"

namespace tolvane::tools {
namespace {

using core::LexiconRow;

TEST(PinyinDictionary, LinesBecomeJoinedCodes) {
  const struct {
    std::u16string_view line;
    std::optional<LexiconRow> expected;
  } cases[] = {
      {u"你好\tni hao\t100", LexiconRow{u"nihao", u"你好", 100}},
      {u"吧\tBA", LexiconRow{u"ba", u"吧", 0}},
      {u"吕\tlv\tmany", LexiconRow{u"lv", u"吕", 0}},
      {u"  女\tnv\t3  ", LexiconRow{u"nv", u"女", 3}},
      {u"# 你\tni\t1", std::nullopt},
      {u"", std::nullopt},
      {u"你", std::nullopt},
      {u"\tni\t1", std::nullopt},
      {u"你\t\t1", std::nullopt},
      {u"你\tni3\t1", std::nullopt},  // tone digits are no pinyin letters here
  };
  // Syllables are joined and lowered, so "ni hao" gives nihao and "BA" gives ba. A missing or
  // non-numeric weight becomes 0, while an empty word or code rejects the line.
  for (const auto& c : cases) {
    EXPECT_EQ(ParsePinyinLine(c.line), c.expected) << c.line.size();
  }
}

TEST(PinyinDictionary, FrontMatterIsSkipped) {
  testing::TemporaryFolder folder;
  // The same 你 line stands before and after the "..." marker, so getting it back once shows that
  // the first was skipped.
  testing::WriteFile(folder.path() / "p.dict.yaml",
                     "---\nname: p\n你\tni\t9\n...\n\n你\tni\t9\n坎坷\tkan ke\t598\n");
  std::vector<LexiconRow> rows = ReadPinyinDictionary(folder.path() / "p.dict.yaml");
  EXPECT_EQ(rows, (std::vector<LexiconRow>{{u"ni", u"你", 9}, {u"kanke", u"坎坷", 598}}));
}

}  // namespace
}  // namespace tolvane::tools
