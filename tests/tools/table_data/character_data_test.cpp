/*
 * Checks how one field value splits into readings, and how a readings file and a variants file
 * become per-character maps. The second test writes both files to a temporary folder and looks
 * characters up in the result.
 */
#include "tools/table_data/character_data.h"

#include <gtest/gtest.h>

#include "table_data_fixture.h"

namespace tolvane::tools {
namespace {

TEST(CharacterData, ReadingsOfEachValueForm) {
  const struct {
    std::string_view value;
    std::vector<std::u16string> expected;
  } cases[] = {
      {"hǎo", {u"hǎo"}},
      {"132.140:hǎo 133.010:hào", {u"hǎo", u"hào"}},
      {"21028.010:hǎo,hào", {u"hǎo", u"hào"}},
      {"10.1:a,,b  20.2:c", {u"a", u"b", u"c"}},
      {"", {}},
  };
  // In "10.1:a,,b  20.2:c" the prefix up to each colon is dropped, and neither the doubled comma
  // nor the doubled blank yields an empty reading.
  for (const auto& c : cases) {
    EXPECT_EQ(ReadingsOfValue(c.value), c.expected) << c.value;
  }
}

TEST(CharacterData, FieldPriorityDecidesTheReadingOrder) {
  testing::TemporaryFolder folder;
  // File order is by field name; kMandarin must still lead.
  testing::WriteFile(folder.path() / "readings.txt",
                     "U+597D\tkHanyuPinyin\t21028.010:hào,hǎo\n"
                     "U+597D\tkMandarin\thǎo\n"
                     "U+597D\tkTGHZ2013\t132.140:hǎo 133.010:hào\n"
                     "U+4E86\tkHanyuPinyin\t10.1:le,liǎo\n");
  testing::WriteFile(folder.path() / "variants.txt",
                     "U+4E07\tkTraditionalVariant\tU+842C\n"
                     "U+53D1\tkTraditionalVariant\tU+767C U+9AEE\n"
                     "U+8457\tkTraditionalVariant\tU+8457\n"  // its own traditional form
                     "U+842C\tkSimplifiedVariant\tU+4E07\n");
  CharacterData data =
      ReadCharacterData(folder.path() / "readings.txt", folder.path() / "variants.txt");
  // kMandarin supplies hǎo first; kHanyuPinyin then adds only hào, because repeated readings are
  // dropped.
  EXPECT_EQ(data.readings.at(U'好'), u"hǎo,hào");
  EXPECT_EQ(data.readings.at(U'了'), u"le,liǎo");
  EXPECT_EQ(data.traditional.at(U'万'), std::vector<char32_t>{U'萬'});
  EXPECT_EQ(data.traditional.at(U'发'), (std::vector<char32_t>{U'發', U'髮'}));
  // count is used because at would throw for a missing key. The simplified-variant line for 萬 must
  // not create an entry either.
  EXPECT_EQ(data.traditional.count(U'著'), 0u);
  EXPECT_EQ(data.traditional.count(U'萬'), 0u);
}

}  // namespace
}  // namespace tolvane::tools
