/*
 * Checks the input option table, its value validator, and the conversions from a JSON dictionary
 * of options to config pairs and typed core settings. The table supplies keys, titles and
 * defaults, and the validator judges one key with one value. The conversions read the dictionary
 * and fall back to a default, or to settings passed in, when an option is absent; several tests
 * show the same for an invalid value. One test skips the dictionary and hands config pairs
 * straight to the core loader. The tests share no mutable state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "catalog/settings/input_option_conversions.h"
#include "catalog/settings/input_option_definitions.h"
#include "core/sentence/input/sentence_input_settings_loader.h"
#include "core/table/settings/config_defaults.h"

namespace tolvane::catalog {
namespace {

using json = nlohmann::json;

TEST(InputOptionDefinitions, TableHasThirtySixDistinctRowsWhoseDefaultsValidate) {
  std::vector<InputOptionDefinition> definitions = TLInputOptionDefinitions();
  // Fatal on mismatch, because front(), back() and index 18 below would be undefined on a table
  // that is too short.
  ASSERT_EQ(definitions.size(), kInputOptionCount);
  std::set<std::string> keys;
  std::set<std::string> titles;
  for (const InputOptionDefinition& definition : definitions) {
    keys.insert(definition.key);
    titles.insert(definition.title);
    EXPECT_TRUE(TLValidateInputOption(definition.key, definition.defaultValue)) << definition.key;
  }
  // A set drops duplicates, so equal sizes prove that no two rows share a key or a title.
  EXPECT_EQ(keys.size(), kInputOptionCount);
  EXPECT_EQ(titles.size(), kInputOptionCount);
  // These rows pin the table order as well as its content; the pair test further down also reads
  // its results by position.
  EXPECT_EQ(definitions.front().key, "sentenceAutomatic");
  EXPECT_EQ(definitions[18].title, "选重键 1\u201310（整句仅数字）");
  EXPECT_EQ(definitions.back().key, "singleCodeSpace");
  EXPECT_EQ(TLDefaultInputOptions().size(), kInputOptionCount);
}

TEST(InputOptionDefinitions, ValidatesOneValue) {
  struct Case {
    const char* key;
    json value;
    bool valid;
  };
  // Numbers are judged by value rather than JSON type: 5.0 passes as a whole number, while 4.5,
  // the text "5" and true fail. Switches accept true, false, 1 and 0, but not 2 or text. Limits
  // are inclusive, so 99 and 65536 characters pass where 100 and 65537 fail. Choice texts must
  // match exactly, spaces included: "- =" passes and "-=" does not.
  const Case cases[] = {
      {"pageSize", 5, true},
      {"pageSize", 5.0, true},
      {"pageSize", 11, false},
      {"pageSize", "5", false},
      {"pageSize", true, false},
      {"maxCodeLength", 4.5, false},
      {"maxCodeLength", 0, false},
      {"maxCodeLength", 99, true},
      {"maxCodeLength", 100, false},
      {"sentenceOptimalLimit", 2147483647, true},
      {"sentenceOptimalLimit", -1, false},
      {"codeMask", "", true},
      {"codeMask", std::string(65536, 'a'), true},
      {"codeMask", std::string(65537, 'a'), false},
      {"codeMask", 3, false},
      // Line breaks are text like any other; the profile keeps such a value in its trailer.
      {"codeMask", "ab\ncd", true},
      {"sentenceFullCodeWhitelist", "的\n是\u2028了", true},
      {"sentenceFullCodeWhitelist", std::string(65537, '\n'), false},
      {"sentenceFullCodeWhitelist", "的 是", true},
      {"showCode", 1, true},
      {"showCode", 0, true},
      {"showCode", 2, false},
      {"showCode", false, true},
      {"showCode", "是", false},
      {"builtinTheme", "赛博朋克", true},
      {"builtinTheme", "黑", false},
      {"pageKeys", "- =", true},
      {"pageKeys", "-=", false},
      {"backspaceUnit", "先编码后整字", true},
      {"ordinarySelectionKeys", "1 2 3 4 5 6 7 8 9 0", true},
      {"ordinarySelectionKeys", "123456789", false},
      {"ordinarySelectionKeys", 1234567890, false},
      {"unknownOption", true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TLValidateInputOption(c.key, c.value), c.valid) << c.key << " " << c.value.dump();
}

TEST(InputOptionConversions, PairsOfAnEmptyDictionaryHoldTheDefaults) {
  core::ConfigPairs pairs = TLInputOptionPairs(json::object());
  // Fatal, since the checks below index as far as 22.
  ASSERT_EQ(pairs.size(), kInputOptionCount);
  // The expected whitelist is looked up in the core defaults instead of being copied here. If its
  // key were gone, the string would stay empty and the check after the loop would report it.
  std::u16string whitelist;
  for (const auto& [key, value] : core::ConfigDefaults) {
    if (key == u"整句允许全码组句白名单")
      whitelist = value;
  }
  EXPECT_FALSE(whitelist.empty());
  // Pair values are text: a true switch becomes 是, a false one 否, and a number its decimal digits,
  // as in 1500.
  EXPECT_EQ(pairs[0], (core::ConfigPair{u"自动启用整句模式", u"是"}));
  EXPECT_EQ(pairs[1].second, whitelist);
  EXPECT_EQ(pairs[2].second, u"1500");
  EXPECT_EQ(pairs[12].second, u"默认");
  EXPECT_EQ(pairs[22], (core::ConfigPair{u"翻页键", u"[ ]"}));
  EXPECT_EQ(pairs[10].second, u"否");
}

TEST(InputOptionConversions, OrdinarySettingsFollowTheOptions) {
  // tabClear is given as 0 to show that a number works as a switch. secondSemicolon is left out,
  // so its check below sees the default, true.
  json options = {{"pageSize", 9},          {"maxCodeLength", 6}, {"enterClear", true},
                  {"tabClear", 0},          {"pageKeys", "- ="},  {"mixedInput", true},
                  {"slashIsDunhao", false}, {"thirdQuote", false}};
  core::OrdinarySettings settings = TLOrdinaryOptions(options);
  EXPECT_EQ(settings.pageSize, 9);
  EXPECT_EQ(settings.maxCodeLength, 6);
  EXPECT_TRUE(settings.enterClear);
  EXPECT_FALSE(settings.tabClear);
  EXPECT_EQ(settings.pageKeys, u"- =");
  EXPECT_TRUE(settings.mixedInput);
  EXPECT_FALSE(settings.slashIsDunhao);
  EXPECT_FALSE(settings.thirdQuote);
  EXPECT_TRUE(settings.secondSemicolon);
  EXPECT_EQ(TLOrdinaryOptions(json::object()).pageSize, 5);
}

TEST(InputOptionConversions, SentenceInputSettingsFollowTheOptions) {
  // Option and field names differ in places: reverseLookup drives backquotePinyin, singleCodeSpace
  // drives oneCodeSpace, and sentenceMinimumRetained drives minimumTail.
  json options = {{"backspaceUnit", "先编码后整字"}, {"sentenceAutoCommit", false},
                  {"reverseLookup", false},          {"singleCodeSpace", true},
                  {"sentenceMinimumRetained", 7},    {"pageSize", 8},
                  {"pageKeys", "PageUp/PageDown"},   {"enterClear", true},
                  {"secondSemicolon", false}};
  core::RuntimeSentenceInputSettings settings = TLSentenceOptions(options);
  // The unit text becomes a number: 2 for this choice, 1 for 整字 in the next test, and 0 by
  // default.
  EXPECT_EQ(settings.backspaceUnit, 2u);
  EXPECT_FALSE(settings.autoCommit);
  EXPECT_FALSE(settings.backquotePinyin);
  EXPECT_TRUE(settings.oneCodeSpace);
  EXPECT_EQ(settings.minimumTail, 7u);
  EXPECT_EQ(settings.pageSize, 8);
  EXPECT_EQ(settings.pageKeys, u"PageUp/PageDown");
  EXPECT_TRUE(settings.enterClear);
  EXPECT_FALSE(settings.secondSemicolon);

  // The three switches expected here are the reverse of those above, so a conversion that ignored
  // the dictionary would fail one of the halves.
  core::RuntimeSentenceInputSettings defaults = TLSentenceOptions(json::object());
  EXPECT_EQ(defaults.backspaceUnit, 0u);
  EXPECT_TRUE(defaults.autoCommit);
  EXPECT_TRUE(defaults.backquotePinyin);
  EXPECT_FALSE(defaults.oneCodeSpace);
  EXPECT_EQ(defaults.minimumTail, 0u);
  EXPECT_EQ(defaults.pageSize, 5);
}

TEST(InputOptionConversions, SentenceInputSettingsTakeTheLastPairAndClampTheRetainedCount) {
  // Spaces around 整字 are ignored, giving unit 1. The count 99 is cut to 32 rather than refused.
  // The repeated key holds 否 and then 是, and the later value wins.
  core::ConfigPairs pairs = {{u"回删单位", u" 整字 "},
                             {u"保留最少编码数量", u"99"},
                             {u"整句自动提前上屏", u"否"},
                             {u"整句自动提前上屏", u"是"}};
  core::RuntimeSentenceInputSettings settings = core::LoadSentenceInputSettings(pairs, u"+", u"-");
  EXPECT_EQ(settings.backspaceUnit, 1u);
  EXPECT_EQ(settings.minimumTail, 32u);
  EXPECT_TRUE(settings.autoCommit);
  // Text that is not a number, or not a known unit, gives 0 instead of an error.
  pairs = {{u"保留最少编码数量", u"x"}, {u"回删单位", u"其他"}};
  settings = core::LoadSentenceInputSettings(pairs, u"+", u"-");
  EXPECT_EQ(settings.minimumTail, 0u);
  EXPECT_EQ(settings.backspaceUnit, 0u);
}

TEST(InputOptionConversions, DecoderOptionsChangeOnlyTheirFields) {
  core::RuntimeSentenceSettings base;
  // No option below touches the beam width, so 77 must come through unchanged.
  base.lattice.beamWidth = 77;
  json options = {{"sentenceOptimalLimit", 20},
                  {"sentenceAutoSelectMinimum", 0},
                  {"sentenceFullCodeWhitelist", "  的 是  "}};
  core::RuntimeSentenceSettings applied = TLApplySentenceDecoderOptions(options, base);
  EXPECT_EQ(applied.optimalLimit, 20);
  // A minimum of 0 is stored as given and also switches autoSelect off.
  EXPECT_EQ(applied.lattice.autoSelectMinimum, 0);
  EXPECT_FALSE(applied.lattice.autoSelect);
  // The whitelist text is split at spaces, and the extra ones at both ends add no empty entry.
  EXPECT_EQ(applied.whitelist, (std::unordered_set<std::u16string>{u"的", u"是"}));
  EXPECT_EQ(applied.lattice.beamWidth, 77u);

  // Both numbers are out of range, so the base values stay. The whitelist option is absent, so the
  // base's own entry must survive too.
  json invalid = {{"sentenceOptimalLimit", -5}, {"sentenceAutoSelectMinimum", 129}};
  base.whitelist = {u"字"};
  core::RuntimeSentenceSettings kept = TLApplySentenceDecoderOptions(invalid, base);
  EXPECT_EQ(kept.optimalLimit, base.optimalLimit);
  EXPECT_EQ(kept.lattice.autoSelectMinimum, base.lattice.autoSelectMinimum);
  EXPECT_TRUE(kept.lattice.autoSelect);
  EXPECT_EQ(kept.whitelist, base.whitelist);

  // Starts from the settings where autoSelect was switched off, so true here shows that a nonzero
  // minimum turns it back on.
  EXPECT_TRUE(TLApplySentenceDecoderOptions({{"sentenceAutoSelectMinimum", 4}}, applied)
                  .lattice.autoSelect);
}

TEST(InputOptionConversions, SelectionOptions) {
  // The index is the candidate's position in the list, counted from 1: "a" comes first and gives
  // 65, "f" fourth and gives 70, ";" tenth and gives 186.
  core::SelectionBindings homeRow =
      TLSelectionOptions({{"ordinarySelectionKeys", "a s d f g h j k l ;"}});
  EXPECT_EQ(homeRow[1], std::vector<std::int32_t>{65});
  EXPECT_EQ(homeRow[4], std::vector<std::int32_t>{70});
  EXPECT_EQ(homeRow[10], std::vector<std::int32_t>{186});

  // A bar joins alternative keys for one position, so 1|N1 yields two codes. None leaves that
  // position out of the map altogether, not present with an empty list.
  core::SelectionBindings alternatives =
      TLSelectionOptions({{"ordinarySelectionKeys", "1|N1 2 3 4 5 6 7 8 9 None"}});
  EXPECT_EQ(alternatives[1], (std::vector<std::int32_t>{49, 97}));
  EXPECT_FALSE(alternatives.contains(10));

  // A repeated key rejects the whole text, so position 1 does not keep its valid binding
  // separately; everything returns to the defaults. A value that is not text does the same.
  EXPECT_EQ(TLSelectionOptions({{"ordinarySelectionKeys", "1 1 3 4 5 6 7 8 9 0"}}),
            core::DefaultSelectionBindings());
  EXPECT_EQ(TLSelectionOptions({{"ordinarySelectionKeys", 7}}), core::DefaultSelectionBindings());
  EXPECT_EQ(TLSelectionOptions(json::object()), core::DefaultSelectionBindings());
}

TEST(InputOptionConversions, InitialChinese) {
  EXPECT_TRUE(TLInitialChinese(json::object()));
  // Text is not a switch value, so "no" falls back to the default, true, whereas the number 0
  // counts as false.
  EXPECT_TRUE(TLInitialChinese({{"defaultChinese", "no"}}));
  EXPECT_FALSE(TLInitialChinese({{"defaultChinese", false}}));
  EXPECT_FALSE(TLInitialChinese({{"defaultChinese", 0}}));
}

}  // namespace
}  // namespace tolvane::catalog
