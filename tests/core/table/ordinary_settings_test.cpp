// Reading the table-input settings from configuration pairs.

#include "core/table/settings/ordinary_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tolvane::core::testing {
namespace {

// Passes epoch 0 and the ASCII signs, so a result depends on the pairs alone. Tests about the
// epoch or the signs call LoadOrdinarySettings directly.
OrdinarySettings Load(const ConfigPairs& pairs) {
  return LoadOrdinarySettings(pairs, 0, u"+", u"-");
}

TEST(LoadOrdinarySettings, NoPairsGiveTheDefaultsAndTheEpoch) {
  // The epoch is no configuration pair: 17 has to come back in mixedDecoderEpoch even though there
  // is nothing to read.
  const OrdinarySettings settings = LoadOrdinarySettings({}, 17, u"+", u"-");
  EXPECT_EQ(settings.maxCodeLength, 4);
  EXPECT_EQ(settings.pageSize, 5);
  EXPECT_TRUE(settings.maxCodeAutoCommit);
  EXPECT_TRUE(settings.clearOnNoCode);
  EXPECT_FALSE(settings.enterClear);
  EXPECT_TRUE(settings.tabClear);
  EXPECT_FALSE(settings.englishPunctuation);
  EXPECT_TRUE(settings.slashIsDunhao);
  EXPECT_TRUE(settings.secondSemicolon);
  EXPECT_TRUE(settings.thirdQuote);
  EXPECT_EQ(settings.pageKeys, u"[ ]");
  EXPECT_FALSE(settings.mixedInput);
  EXPECT_EQ(settings.mixedDecoderEpoch, 17);
  // The loader supplies "[ ]". A default-constructed OrdinarySettings has empty page keys, so code
  // that skips the loader can't count on that default.
  EXPECT_EQ(OrdinarySettings().pageKeys, u"");
}

TEST(LoadOrdinarySettings, IntegersAreClampedOrFallBack) {
  struct Case {
    std::u16string_view key;
    std::u16string_view value;
    std::int32_t OrdinarySettings::*field;
    std::int32_t expected;
  };
  const auto length = &OrdinarySettings::maxCodeLength;
  const auto size = &OrdinarySettings::pageSize;
  // A readable number is clamped, to 1..99 for the code length and 1..10 for the page size, while
  // unreadable text gives the default of 4 or 5. So 120 becomes 99, but 99999999999, too large for
  // the 32-bit field, counts as unreadable and gives 4.
  const Case cases[] = {
      {u"最大码长", u"0", length, 1},           {u"最大码长", u"-3", length, 1},
      {u"最大码长", u"1", length, 1},           {u"最大码长", u"98", length, 98},
      {u"最大码长", u"120", length, 99},        {u"最大码长", u"abc", length, 4},
      {u"最大码长", u"99999999999", length, 4}, {u"最大码长", u"", length, 4},
      {u"最大码长", u" 6 ", length, 6},         {u"最大码长", u"6x", length, 4},
      {u"最大码长", u"+7", length, 7},          {u"每页候选个数", u"12", size, 10},
      {u"每页候选个数", u"1", size, 1},         {u"每页候选个数", u"0", size, 1},
      {u"每页候选个数", u"x", size, 5},         {u"每页候选个数", u"9", size, 9},
  };
  for (const auto& c : cases) {
    const OrdinarySettings settings = Load({{std::u16string(c.key), std::u16string(c.value)}});
    // Narrowing each UTF-16 unit to char loses nothing here because the values are ASCII. The keys
    // are not, so they stay out of the message.
    EXPECT_EQ(settings.*c.field, c.expected) << std::string(c.value.begin(), c.value.end());
  }
}

TEST(LoadOrdinarySettings, SignsComeFromTheCaller) {
  // Read with the caller's minus sign, the value is -3 and is clamped to 1. An unrecognised sign
  // would give the default 4 instead.
  EXPECT_EQ(LoadOrdinarySettings({{u"最大码长", u"−3"}}, 0, u"+", u"−").maxCodeLength, 1);
  EXPECT_EQ(LoadOrdinarySettings({{u"最大码长", u"p7"}}, 0, u"p", u"m").maxCodeLength, 7);
  // The caller's signs replace the ASCII ones: with "p" as plus, "+7" is no number.
  EXPECT_EQ(LoadOrdinarySettings({{u"最大码长", u"+7"}}, 0, u"p", u"m").maxCodeLength, 4);
}

TEST(LoadOrdinarySettings, BooleansReadTheirOwnKeysExactly) {
  struct Case {
    const char* name;
    ConfigPairs pairs;
    bool OrdinarySettings::*field;
    bool expected;
  };
  // A row that expects the opposite of the default proves that its key was read. In the last row
  // the final pair decides even though it is empty: the result is the default false, not the true
  // of the earlier pair.
  const Case cases[] = {
      {"on", {{u"回车清屏", u"ON"}}, &OrdinarySettings::enterClear, true},
      {"unreadable keeps default", {{u"回车清屏", u"maybe"}}, &OrdinarySettings::enterClear, false},
      {"tab clear off", {{u"TAB清屏", u"否"}}, &OrdinarySettings::tabClear, false},
      {"key case matters", {{u"tab清屏", u"否"}}, &OrdinarySettings::tabClear, true},
      {"auto commit",
       {{u"最大码长无重自动上屏", u"0"}},
       &OrdinarySettings::maxCodeAutoCommit,
       false},
      {"clear on no code", {{u"空码自动清屏", u"false"}}, &OrdinarySettings::clearOnNoCode, false},
      {"english punctuation",
       {{u"中文状态下使用英文标点", u"是"}},
       &OrdinarySettings::englishPunctuation,
       true},
      {"slash", {{u"/输出顿号", u"否"}}, &OrdinarySettings::slashIsDunhao, false},
      {"semicolon", {{u"分号次选", u"否"}}, &OrdinarySettings::secondSemicolon, false},
      {"quote", {{u"引号三选", u"off"}}, &OrdinarySettings::thirdQuote, false},
      {"mixed", {{u"中英文不限长混合输入", u"是"}}, &OrdinarySettings::mixedInput, true},
      {"last pair wins",
       {{u"回车清屏", u"是"}, {u"回车清屏", u"否"}},
       &OrdinarySettings::enterClear,
       false},
      {"empty last pair falls back",
       {{u"回车清屏", u"是"}, {u"回车清屏", u""}},
       &OrdinarySettings::enterClear,
       false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Load(c.pairs).*c.field, c.expected) << c.name;
  }
}

TEST(LoadOrdinarySettings, LastPairWinsAndPageKeysAreTrimmed) {
  EXPECT_EQ(Load({{u"每页候选个数", u"7"}, {u"每页候选个数", u"8"}}).pageSize, 8);
  // A blank value counts as no value and gives the default keys.
  EXPECT_EQ(Load({{u"翻页键", u"  "}}).pageKeys, u"[ ]");
  EXPECT_EQ(Load({{u"翻页键", u"PageUp/PageDown"}}).pageKeys, u"PageUp/PageDown");
  // Trimming stops at the outer spaces; the inner one separates the two keys and must stay.
  EXPECT_EQ(Load({{u"翻页键", u" - = "}}).pageKeys, u"- =");
}

}  // namespace
}  // namespace tolvane::core::testing
