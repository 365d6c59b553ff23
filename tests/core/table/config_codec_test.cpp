// The configuration key table, configuration booleans and the configuration text codec.

#include "core/table/settings/config_codec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "composition_fixture.h"
#include "core/table/lexicon/lexicon_text_format.h"
#include "core/table/settings/config_defaults.h"
#include "core/table/settings/utf8_text.h"
#include "core/table/text/text_primitives.h"
#include "settings_fixture.h"

namespace tolvane::core::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Matches the exact spelling, without folding. A miss is recorded as a failure before the empty
// text is returned, so a misspelt key cannot pass where an empty default is expected.
std::u16string_view DefaultOf(std::u16string_view key) {
  for (const auto& [name, value] : ConfigDefaults) {
    if (name == key) {
      return value;
    }
  }
  ADD_FAILURE() << "no such key";
  return {};
}

// Returns a copy, since some callers pass the temporary result of ReadConfigFile and a view into
// it would dangle.
std::u16string ValueOf(const ConfigPairs& pairs, std::u16string_view key) {
  for (const auto& [name, value] : pairs) {
    if (name == key) {
      return value;
    }
  }
  ADD_FAILURE() << "key missing from the pairs";
  return {};
}

std::string Utf8(std::u16string_view text) {
  const auto bytes = platform::EncodeUtf8Text(text, false);
  return std::string(bytes.begin(), bytes.end());
}

ConfigPairs DefaultPairs() {
  return ParseConfigLines({});
}

// Two keys that differ only in case would fold to one set entry and leave the set smaller than the
// table. The parser matches keys without regard to case, so such a pair could not be told apart.
TEST(ConfigDefaults, KeysAreDistinctUnderFoldingAndSpotValuesHold) {
  std::set<std::u16string> folded;
  for (const auto& entry : ConfigDefaults) {
    folded.insert(FoldOrdinalCode(entry.first));
  }
  EXPECT_EQ(folded.size(), kConfigKeyCount);
  EXPECT_EQ(ConfigDefaults.front().first, u"候选布局");
  EXPECT_EQ(ConfigDefaults.back().first, u"按键音量0~100");
  EXPECT_EQ(ConfigDefaults[14].first, u"Alt+\\启用或禁用外挂版");
  EXPECT_EQ(ConfigDefaults[24].first, u"`键拼音反查");
  EXPECT_EQ(DefaultOf(u"翻页键"), u"[ ]");
  EXPECT_EQ(DefaultOf(u"最近码表对"), u"");
  EXPECT_EQ(DefaultOf(u"延时显示候选(毫秒)"), u"");
  // The long value is pinned by its length and both ends: with 126 UTF-16 units, substr(124) is
  // the last two.
  const std::u16string_view whitelist = DefaultOf(u"整句允许全码组句白名单");
  EXPECT_EQ(whitelist.size(), 126u);
  EXPECT_EQ(whitelist.substr(0, 2), u"便深");
  EXPECT_EQ(whitelist.substr(124), u"峰症");
}

TEST(ParseConfigBool, ReadsTheKnownWordsAndOtherwiseFallsBack) {
  struct Case {
    std::u16string_view text;
    bool fallback;
    bool expected;
  };
  // Each recognised word is paired with the opposite fallback, so returning the fallback cannot
  // pass for reading the word. White space around a word is ignored, the ideographic space
  // included, but the word must match as a whole: "10" is not "1" and "是的" is not "是", so both
  // give the fallback.
  const Case cases[] = {
      {u"是", false, true},    {u"否", true, false},   {u" on ", false, true},
      {u"True", false, true},  {u"1", false, true},    {u"oFF", true, false},
      {u"false", true, false}, {u"0", true, false},    {u"\t否\u3000", true, false},
      {u"yes", true, true},    {u"yes", false, false}, {u"", true, true},
      {u"", false, false},     {u"10", false, false},  {u"是的", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseConfigBool(c.text, c.fallback), c.expected)
        << Utf8(c.text) << " fallback " << c.fallback;
  }
}

TEST(ParseConfigLines, NoLinesGiveTheDefaultsInTableOrder) {
  const ConfigPairs pairs = DefaultPairs();
  // Stops the test on a wrong size, because the loop below indexes up to the key count.
  ASSERT_EQ(pairs.size(), kConfigKeyCount);
  for (std::size_t i = 0; i < kConfigKeyCount; ++i) {
    EXPECT_EQ(pairs[i].first, ConfigDefaults[i].first);
    EXPECT_EQ(pairs[i].second, ConfigDefaults[i].second);
  }
}

TEST(ParseConfigLines, ReadsKeyAndValueAfterTheFirstSeparator) {
  struct Case {
    const char* name;
    std::vector<std::u16string> lines;
    std::u16string_view key;
    std::u16string_view value;
  };
  // The first space, comma or tab ends the key, and later ones belong to the value: "每页候选个数 7 8"
  // gives "7 8". A key alone keeps its default 5, but a key followed by a tab sets an empty value,
  // so the end of a line must not be trimmed before the separator is looked for. The layout key is
  // stricter: 6, 33, x and an empty value all give its default 4.
  const Case cases[] = {
      {"comma", {u"每页候选个数,7"}, u"每页候选个数", u"7"},
      {"tab", {u"每页候选个数\t8"}, u"每页候选个数", u"8"},
      {"value keeps inner spaces", {u"每页候选个数 7 8"}, u"每页候选个数", u"7 8"},
      {"value keeps commas and tabs", {u"编码伪装 a,b\tc "}, u"编码伪装", u"a,b\tc"},
      {"no separator", {u"每页候选个数"}, u"每页候选个数", u"5"},
      {"tab and nothing", {u"每页候选个数\t"}, u"每页候选个数", u""},
      {"leading white space and line ending",
       {u"\u3000 每页候选个数 6\r\n"},
       u"每页候选个数",
       u"6"},
      {"comment", {u"  # 每页候选个数 9"}, u"每页候选个数", u"5"},
      {"empty key", {u",每页候选个数 9"}, u"每页候选个数", u"5"},
      {"later line wins", {u"每页候选个数 6", u"每页候选个数 7"}, u"每页候选个数", u"7"},
      {"key ignoring case", {u"tab清屏 否"}, u"TAB清屏", u"否"},
      {"unknown key", {u"没有这个键 1"}, u"每页候选个数", u"5"},
      {"layout in range", {u"候选布局 3"}, u"候选布局", u"3"},
      {"layout too high", {u"候选布局 6"}, u"候选布局", u"4"},
      {"layout two digits", {u"候选布局 33"}, u"候选布局", u"4"},
      {"layout not a digit", {u"候选布局 x"}, u"候选布局", u"4"},
      {"layout empty", {u"候选布局\t"}, u"候选布局", u"4"},
  };
  for (const auto& c : cases) {
    const ConfigPairs pairs = ParseConfigLines(c.lines);
    // Holds for each case, since an unknown key adds no pair and a rejected line removes none.
    ASSERT_EQ(pairs.size(), kConfigKeyCount) << c.name;
    EXPECT_EQ(ValueOf(pairs, c.key), c.value) << c.name;
  }
}

TEST(SerializeConfig, WritesNamedTableKeysInTableOrder) {
  struct Case {
    const char* name;
    ConfigPairs pairs;
    std::u16string_view text;
  };
  // Only the given keys are written; the others are not filled in with defaults, so no pairs give
  // the header alone. In the last case three spellings fold to one key and the last value, an
  // empty one, wins. It is written as key and tab, which reads back as empty and not as the
  // default.
  const Case cases[] = {
      {"nothing", {}, u"# tolvane.Core config\r\n"},
      {"unknown keys dropped",
       {{u"未知", u"1"}, {u"每页候选个数", u"7"}},
       u"# tolvane.Core config\r\n每页候选个数\t7\r\n"},
      {"table order, not pair order",
       {{u"最大码长", u"6"}, {u"候选布局", u"2"}},
       u"# tolvane.Core config\r\n候选布局\t2\r\n最大码长\t6\r\n"},
      {"folded duplicates keep the later value and the table spelling",
       {{u"tab清屏", u"否"}, {u"TAB清屏", u"是"}, {u"Tab清屏", u""}},
       u"# tolvane.Core config\r\nTAB清屏\t\r\n"},
  };
  for (const auto& c : cases) {
    const auto bytes = SerializeConfig(c.pairs);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), Utf8(c.text)) << c.name;
  }
}

TEST(ConfigFile, EnsureWritesEveryDefaultThatReadsBack) {
  const TempFolder folder;
  // Neither "a" nor "b" exists yet, so the parent folders have to be created along with the file.
  const fs::path path = folder.path() / "a" / "b" / "config.txt";
  EnsureConfigFile(path);
  const std::string bytes = ReadFileBytes(path);
  ASSERT_FALSE(bytes.empty());
  EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF");
  const auto lines =
      SplitCrLf(DecodeLexiconBytes(std::as_bytes(std::span(bytes)), TextBomPolicy::Standard));
  ASSERT_EQ(lines.size(), kConfigKeyCount + 2);  // header, 59 lines, nothing after the last CR LF
  EXPECT_EQ(lines.front(), u"# tolvane.Core config");
  EXPECT_EQ(lines.back(), u"");
  // The split above found this many CR LF pairs, so equal counts of the single bytes show that no
  // CR or LF stands outside a pair.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), std::ptrdiff_t(kConfigKeyCount + 1));
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\r'), std::ptrdiff_t(kConfigKeyCount + 1));
  EXPECT_EQ(ReadConfigFile(path), DefaultPairs());
}

TEST(ConfigFile, EnsureLeavesAnExistingFileAlone) {
  const TempFolder folder;
  // The content is not valid configuration text, which shows that an existing file is neither
  // parsed nor completed with defaults.
  const fs::path path = folder.write("config.txt", "anything at all");
  EnsureConfigFile(path);
  EXPECT_EQ(ReadFileBytes(path), "anything at all");
}

TEST(ConfigFile, WriteThenReadRoundTripsValues) {
  const TempFolder folder;
  const fs::path path = folder.path() / "config.txt";
  ConfigPairs pairs = DefaultPairs();
  pairs[32].second = u"9";
  pairs[37].second = u"伪装 with spaces";
  WriteConfigFile(path, pairs);
  EXPECT_EQ(ReadConfigFile(path), pairs);
  // Writing replaces the whole file and does not merge: the one pair given is all it then holds,
  // and the keys left out read back as defaults.
  WriteConfigFile(path, {{u"每页候选个数", u"3"}});
  EXPECT_EQ(ValueOf(ReadConfigFile(path), u"每页候选个数"), u"3");
  EXPECT_EQ(ValueOf(ReadConfigFile(path), u"编码伪装"), u"");
}

TEST(ConfigFile, ReadsFilesWithAByteOrderMark) {
  const TempFolder folder;
  // If the mark stayed in the text it would become part of the first key, which would then be
  // unknown and leave the default 5. The lines also end in a bare LF and in nothing at all, and
  // use two different separators.
  const fs::path path = folder.write("config.txt", "\xEF\xBB\xBF每页候选个数\t6\n最大码长 5");
  const ConfigPairs pairs = ReadConfigFile(path);
  EXPECT_EQ(ValueOf(pairs, u"每页候选个数"), u"6");
  EXPECT_EQ(ValueOf(pairs, u"最大码长"), u"5");
}

TEST(ConfigFile, FailuresCarryTheirTexts) {
  const TempFolder folder;
  fs::create_directory(folder.path() / "folder");
  EXPECT_THAT([] { EnsureConfigFile(fs::path()); },
              ThrowsMessage<std::invalid_argument>(StrEq("Invalid configuration path")));
  // The explicit length keeps the NUL and the "b" in the string; built from the literal alone it
  // would stop at "a".
  EXPECT_THAT([&] { EnsureConfigFile(folder.path() / std::string("a\0b", 3)); },
              ThrowsMessage<std::invalid_argument>(StrEq("Invalid configuration path")));
  // Here the path is well formed but names a folder, so the error is a runtime_error and not an
  // invalid_argument.
  EXPECT_THAT([&] { EnsureConfigFile(folder.path() / "folder"); },
              ThrowsMessage<std::runtime_error>(StrEq("Cannot write configuration")));
  EXPECT_THAT([&] { WriteConfigFile(folder.path() / std::string("a\0b", 3), {}); },
              ThrowsMessage<std::invalid_argument>(StrEq("Embedded NUL in configuration path")));
  EXPECT_THAT([&] { ReadConfigFile(folder.path() / "missing.txt"); },
              ThrowsMessage<std::runtime_error>(StrEq("Cannot open lexicon file")));
}

TEST(ParseConfigLines, AnyInputGivesEveryKeyInTableOrder) {
  // The seed is printed with a failure, so the failing input can be made again.
  for (std::uint32_t seed = 1; seed <= 50; ++seed) {
    const ConfigPairs pairs = ParseConfigLines(GarbageLines(seed, 40));
    ASSERT_EQ(pairs.size(), kConfigKeyCount) << seed;
    for (std::size_t i = 0; i < kConfigKeyCount; ++i) {
      ASSERT_EQ(pairs[i].first, ConfigDefaults[i].first) << seed;
    }
    // The first key is the layout. Whatever the lines hold, it ends as an accepted digit or as the
    // default "4", one character either way.
    EXPECT_EQ(pairs.front().second.size(), 1u) << seed;
    const auto bytes = SerializeConfig(pairs);
    // The header "# tolvane.Core config" with its CR LF is 23 bytes, so more than that means at
    // least one key was written.
    EXPECT_GT(bytes.size(), 23u) << seed;
  }
}

}  // namespace
}  // namespace tolvane::core::testing
