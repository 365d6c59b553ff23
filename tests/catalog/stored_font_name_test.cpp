/*
 * Checks how font names are stored as strings and read back: imported files under @font/, axis
 * values in a @variation: JSON record, display names resolved to PostScript names, and fallback
 * lists split at bars. The forms nest, since a record carries a base name in its font field and a
 * sequence entry may itself be a record. A malformed record therefore has to fail as a record, as
 * a source of a base name and as a sequence entry.
 */
#include "catalog/font_names/stored_font_name.h"

#include <gtest/gtest.h>

#include <string>

#include "catalog/font_names/fallback_list.h"

namespace tolvane::catalog {
namespace {

using nlohmann::json;

const std::string kUuid = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

// A face index is accepted only after a collection extension, from 0 to 63 and in plain decimal,
// so .ttc/07, .ttc/+7 and .ttc/64 fail while .OTC/63 gives face 63. A collection without an index
// still parses, with face left unset.
TEST(StoredFontName, ImportedNameGrammar) {
  struct Case {
    std::string name;
    bool valid;
    std::optional<int> face;
  } cases[] = {
      {"@font/" + kUuid + "/A.ttf", true, std::nullopt},
      {"@font/" + kUuid + "/A.TTF", true, std::nullopt},
      {"@font/" + kUuid + "/A.ttc", true, std::nullopt},
      {"@font/" + kUuid + "/A.ttc/0", true, 0},
      {"@font/" + kUuid + "/A.OTC/63", true, 63},
      {"@font/" + kUuid + "/A.ttf/0", false, std::nullopt},
      {"@font/" + kUuid + "/A.ttc/07", false, std::nullopt},
      {"@font/" + kUuid + "/A.ttc/+7", false, std::nullopt},
      {"@font/" + kUuid + "/A.ttc/64", false, std::nullopt},
      {"@font/" + kUuid + "/A.ttc/", false, std::nullopt},
      {"@font/" + kUuid + "/A.woff", false, std::nullopt},
      {"@font/" + kUuid + "/.ttf", false, std::nullopt},
      {"@font/not-a-uuid/A.ttf", false, std::nullopt},
      {"@font/" + kUuid + "/sub/A.ttc/1", false, std::nullopt},
      {"@font/" + kUuid, false, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<ImportedFontName> parsed = ParseImportedFontName(c.name);
    EXPECT_EQ(parsed.has_value(), c.valid) << c.name;
    if (parsed) {
      EXPECT_EQ(parsed->face, c.face) << c.name;
    }
  }
}

std::string Record(const std::string& body) {
  return std::string(kVariationPrefix) + body;
}

TEST(StoredFontName, VariationRecordRules) {
  json axes33 = json::object();
  for (int i = 1; i <= 33; ++i)
    axes33[std::to_string(i)] = 1;
  // Removing one entry from the 33-axis object leaves 32, the largest count a record may hold.
  json axes32 = axes33;
  axes32.erase("33");
  // Axis keys are decimal numbers from 1 to 4294967295 without leading zeros. Values must be
  // numbers that fit a double, so the string "1" and 1e999 both fail. The font field takes 1 to
  // 256 characters and may not be a variation record itself.
  struct Case {
    std::string name;
    bool valid;
  } cases[] = {
      {Record(R"({"axes":{},"font":"#A"})"), true},
      {Record(R"({"axes":{"2003265652":700},"font":"#A"})"), true},
      {Record(R"({"axes":{"4294967295":1.5},"font":"X"})"), true},
      {Record(json{{"axes", axes32}, {"font", "X"}}.dump()), true},
      {Record(json{{"axes", axes33}, {"font", "X"}}.dump()), false},
      {Record(R"({"axes":{"0":1},"font":"X"})"), false},
      {Record(R"({"axes":{"4294967296":1},"font":"X"})"), false},
      {Record(R"({"axes":{"0042":1},"font":"X"})"), false},
      {Record(R"({"axes":{"42":"1"},"font":"X"})"), false},
      {Record(R"({"axes":{"42":1e999},"font":"X"})"), false},
      {Record(R"({"axes":{},"font":")" + std::string(256, 'a') + "\"}"), true},
      {Record(R"({"axes":{},"font":")" + std::string(257, 'a') + "\"}"), false},
      {Record(R"({"axes":{},"font":"a\nb"})"), false},
      {Record(R"({"axes":{},"font":""})"), false},
      {Record(R"({"axes":{},"font":"@variation:{}"})"), false},
      {Record(R"({"font":"X"})"), false},
      {Record(R"([1])"), false},
      {Record("not json"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VariationRecord(c.name).has_value(), c.valid) << c.name;
    EXPECT_EQ(TLFontBaseName(c.name).has_value(), c.valid) << c.name;
  }
}

TEST(StoredFontName, VariationsAreWrittenSortedAndReplaced) {
  std::optional<std::string> named = TLFontWithVariations("#A", {{"2003265652", 700}, {"1", 2.5}});
  ASSERT_TRUE(named);
  // Axis keys sort as text, which puts "1" first, and 700 is written as 700.0 because it is
  // serialized as a floating-point number.
  EXPECT_EQ(*named, R"(@variation:{"axes":{"1":2.5,"2003265652":700.0},"font":"#A"})");
  EXPECT_EQ(TLFontVariations(*named), (FontAxisValues{{"1", 2.5}, {"2003265652", 700}}));
  // The base is taken first, so new axes replace the old ones.
  std::optional<std::string> replaced = TLFontWithVariations(*named, {{"7", 1}});
  EXPECT_EQ(TLFontVariations(replaced.value_or("")), (FontAxisValues{{"7", 1}}));
  // With no axes the plain base name comes back instead of an empty record.
  EXPECT_EQ(TLFontWithVariations(*named, {}), "#A");
  EXPECT_EQ(TLFontWithVariations("#A", {{"0", 1}}), std::nullopt);
  EXPECT_EQ(TLFontWithVariations(Record("{}"), {{"1", 1}}), std::nullopt);
}

TEST(StoredFontName, ResolvedNames) {
  EXPECT_EQ(TLResolvedFontName("#LXGWWenKaiGBScreen"), "LXGWWenKaiGBScreen");
  EXPECT_EQ(TLResolvedFontName("#霞鹜文楷 GB 屏幕阅读版"), "LXGWWenKaiGBScreen");
  EXPECT_EQ(TLResolvedFontName("霞鹜文楷 GB 屏幕阅读版"), "LXGWWenKaiGBScreen");
  EXPECT_EQ(TLResolvedFontName("#Loose"), "Loose");
  EXPECT_EQ(TLResolvedFontName("System"), "System");
}

TEST(StoredFontName, SequenceValidity) {
  json many = json::array();
  for (int i = 0; i < 33; ++i)
    many.push_back("F" + std::to_string(i));
  // The limit is 33 names, so this copy with one more is the first size refused.
  json tooMany = many;
  tooMany.push_back("last");
  struct Case {
    json sequence;
    bool valid;
  } cases[] = {
      {json::array({"#LXGWWenKaiGBScreen"}), true},
      {many, true},
      {tooMany, false},
      {json::array(), false},
      {json::array({"a", 1}), false},
      {json::array({"a\nb"}), false},
      {json::array({"a\u2028b"}), false},
      {json::array({""}), false},
      {json::array({std::string(2048, 'x')}), true},
      {json::array({std::string(2049, 'x')}), false},
      {json::array({"a", "a"}), true},
      {json::array({"a", Record("{}")}), false},
      {json::array({"a", Record(R"({"axes":{},"font":"a"})")}), true},
      {json("a"), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TLValidFontSequence(c.sequence), c.valid) << c.sequence.dump();
}

TEST(FallbackList, ParseSplitsUnescapesTrimsAndDropsRepeats) {
  // In the first case the escaped bar stays inside b|c, and A and the second a are dropped as
  // repeats, without regard to case; X in the third goes because it equals the primary x. A
  // backslash before an ordinary letter is kept, so c\d survives. A name with a tab or with 257
  // units is dropped without failing the rest of the list.
  struct Case {
    std::u16string text;
    std::u16string primary;
    std::vector<std::u16string> names;
  } cases[] = {
      {u"a|b\\|c|A|a", u"x", {u"a", u"b|c"}},
      {u"  d  |", u"x", {u"d"}},
      {u"X|y", u"x", {u"y"}},
      {u"a\\\\b|c\\d", u"", {u"a\\b", u"c\\d"}},
      {u"a\tb|" + std::u16string(257, u'n') + u"|" + std::u16string(256, u'm'),
       u"",
       {std::u16string(256, u'm')}},
      {u"||", u"", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseFallbackList(c.text, c.primary), c.names);

  std::u16string text;
  // Adding i to '0' gives 40 different characters from 0 to W, none of them a bar, backslash or
  // lowercase letter. No name is split or dropped as a repeat, so only the cap shortens the list,
  // and the first 32 names stay.
  for (int i = 0; i < 40; ++i)
    text += u"n" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u"|";
  std::vector<std::u16string> names = ParseFallbackList(text, u"");
  ASSERT_EQ(names.size(), kMaxFallbackNames);
  EXPECT_EQ(names.back(), u"n" + std::u16string(1, static_cast<char16_t>(u'0' + 31)));
}

TEST(FallbackList, FormattedTextParsesBack) {
  std::vector<std::string> names = {"a|b", "c\\d", "e"};
  EXPECT_EQ(FormatFallbackList(names), "a\\|b|c\\\\d|e");
  EXPECT_EQ(ParseFallbackList(u"a\\|b|c\\\\d|e", u""),
            (std::vector<std::u16string>{u"a|b", u"c\\d", u"e"}));
}

}  // namespace
}  // namespace tolvane::catalog
