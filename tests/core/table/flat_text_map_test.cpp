#include "core/table/lexicon/flat_text_map.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace tolvane::core {
namespace {

using Pair = FlatTextMap::Pair;

// Keys that are prefixes of one another, an empty key and value, and a pair beyond the Basic
// Multilingual Plane, given out of order: every key finds its own value, and no other text does.
TEST(FlatTextMapTest, FindsEachKeyAndNothingElse) {
  const std::vector<Pair> pairs = {{u"ab", u"2"},           {u"a", u"1"},
                                   {u"", u"empty"},         {u"abc", u""},
                                   {u"\U00020000", u"ext"}, {u"b", u"b"}};
  const FlatTextMap map(pairs);
  ASSERT_EQ(map.size(), pairs.size());
  for (const auto& [key, value] : pairs) {
    SCOPED_TRACE(std::string(key.begin(), key.end()));
    ASSERT_EQ(map.Find(key), std::optional<std::u16string_view>(value));
    EXPECT_EQ(map.at(key), value);
  }
  for (const std::u16string_view missing : {u"aa", u"abcd", u"c", u"\xD840", u"B"}) {
    EXPECT_EQ(map.Find(missing), std::nullopt);
    EXPECT_THROW(static_cast<void>(map.at(missing)), std::out_of_range);
  }
  EXPECT_EQ(FlatTextMap().Find(u""), std::nullopt);
}

TEST(FlatTextMapTest, EqualWhateverTheOrderOfThePairs) {
  const std::vector<Pair> forward = {{u"a", u"1"}, {u"b", u"2"}};
  const std::vector<Pair> backward = {{u"b", u"2"}, {u"a", u"1"}};
  const std::vector<Pair> other = {{u"a", u"1"}, {u"b", u"3"}};
  EXPECT_EQ(FlatTextMap(forward), FlatTextMap(backward));
  EXPECT_FALSE(FlatTextMap(forward) == FlatTextMap(other));
  const std::unordered_map<std::u16string, std::u16string> map = {{u"b", u"2"}, {u"a", u"1"}};
  EXPECT_EQ(FlatTextMap(forward), FlatTextMap(map));
}

}  // namespace
}  // namespace tolvane::core
