// The text form of selection bindings: writing, parsing and the file operations.

#include "core/table/settings/selection_bindings_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "composition_fixture.h"
#include "core/table/settings/selection_key_names.h"
#include "settings_fixture.h"

namespace tolvane::core::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

SelectionParseResult Parse(std::vector<std::u16string> lines,
                           const SelectionBindings& defaults = DefaultSelectionBindings()) {
  return ParseSelectionBindings(lines, defaults);
}

TEST(KeyNames, HoldTheVirtualKeyVocabularyInCodeOrder) {
  const auto names = KeyNames();
  ASSERT_EQ(names.size(), 83u);
  for (std::size_t i = 1; i < names.size(); ++i) {
    EXPECT_LT(names[i - 1].code, names[i].code) << i;
  }
  struct Case {
    std::u16string_view name;
    std::int32_t code;
  };
  const Case cases[] = {{u"VK_BACK", 8},    {u"VK_0", 48},      {u"VK_Z", 90},
                        {u"VK_F1", 112},    {u"VK_F24", 135},   {u"VK_LSHIFT", 160},
                        {u"VK_RMENU", 165}, {u"VK_OEM_1", 186}, {u"VK_OEM_7", 222}};
  for (const auto& c : cases) {
    EXPECT_EQ(KeyCodeOfName(c.name), c.code) << c.code;
  }
  EXPECT_EQ(KeyCodeOfName(u"vk_back"), std::nullopt);
  EXPECT_EQ(KeyCodeOfName(u"VK_F25"), std::nullopt);
}

TEST(BuildSelectionBindingsText, WritesTenLinesInHexadecimal) {
  EXPECT_EQ(BuildSelectionBindingsText(DefaultSelectionBindings()),
            u"1选 0x31\r\n2选 0x32\r\n3选 0x33\r\n4选 0x34\r\n5选 0x35\r\n6选 0x36\r\n7选 0x37\r\n"
            u"8选 0x38\r\n9选 0x39\r\n10选 0x30");
  EXPECT_EQ(BuildSelectionBindingsText({{1, {8, 160, 8}}, {3, {-5}}, {10, {}}, {12, {65}}}),
            u"1选 0x08 0xA0\r\n2选\r\n3选 0xFFFFFFFB\r\n4选\r\n5选\r\n6选\r\n7选\r\n8选\r\n9选\r\n"
            u"10选");
}

TEST(BuildSelectionFileText, HasTheHeaderTheKeyTableAndTheBindings) {
  const auto lines = SplitCrLf(BuildSelectionFileText(DefaultSelectionBindings()));
  ASSERT_EQ(lines.size(), 98u);
  EXPECT_EQ(lines[0], u"# tolvane 自定义选重键配置");
  EXPECT_EQ(lines[1], u"# 格式：<n选> <键1> <键2> ...");
  EXPECT_EQ(lines[2], u"# 键可以写成：十进制（49）、十六进制（0x31）、或键名（VK_1）");
  EXPECT_EQ(lines[3], u"# 下面是可用按键名称与键值：");
  EXPECT_EQ(lines[4], u"# VK_BACK 0x08 8");
  EXPECT_EQ(lines[86], u"# VK_OEM_7 0xDE 222");
  EXPECT_EQ(lines[87], u"");
  EXPECT_EQ(lines[88], u"1选 0x31");
  EXPECT_EQ(lines[97], u"10选 0x30");
  EXPECT_NE(std::find(lines.begin(), lines.end(), u"# VK_LSHIFT 0xA0 160"), lines.end());
}

TEST(ParseSelectionBindings, ReadsLabelsAndKeys) {
  struct Case {
    const char* name;
    std::vector<std::u16string> lines;
    std::int32_t choice;
    std::vector<std::int32_t> keys;
  };
  const Case cases[] = {
      {"hex, name, decimal, duplicate", {u"3选 0x41 vk_b 67 0x41"}, 3, {65, 66, 67}},
      {"label alone unbinds", {u"3选"}, 3, {}},
      {"signed label", {u"+3选 0X4a"}, 3, {74}},
      {"tabs and runs of spaces", {u"\t2选\t 32  \tVK_SPACE 0x20 "}, 2, {32}},
      {"negative decimal", {u"4选 -5"}, 4, {-5}},
      {"largest hexadecimal", {u"4选 0xFFFFFFFF"}, 4, {-1}},
      {"comment after trimming", {u"  # 1选 0x41"}, 1, {49}},
      {"blank lines", {u"", u"   "}, 1, {49}},
      {"later line wins", {u"1选 65", u"1选 66"}, 1, {66}},
      {"other choices keep defaults", {u"1选 65"}, 2, {50}},
  };
  for (const auto& c : cases) {
    const SelectionParseResult result = Parse(c.lines);
    EXPECT_TRUE(result.valid) << c.name;
    EXPECT_TRUE(result.error.empty()) << c.name;
    EXPECT_EQ(result.bindings.at(c.choice), c.keys) << c.name;
  }
}

TEST(ParseSelectionBindings, StopsAtTheFirstBadLine) {
  struct Case {
    const char* name;
    std::vector<std::u16string> lines;
    std::u16string_view error;
  };
  const Case cases[] = {
      {"choice too high",
       {u"1选 0x41", u"11选 0x31", u"2选 0x42"},
       u"自定义选重键存在无效标签：11选"},
      {"choice zero", {u"1选 0x41", u"0选"}, u"自定义选重键存在无效标签：0选"},
      {"no mark", {u"1选 0x41", u"3 0x41"}, u"自定义选重键存在无效标签：3"},
      {"mark alone", {u"1选 0x41", u"选 0x41"}, u"自定义选重键存在无效标签：选"},
      {"bad hexadecimal", {u"1选 0x41", u"2选 0xZZ"}, u"自定义选重键存在无效按键：0xZZ"},
      {"hexadecimal not tried as a name",
       {u"1选 0x41", u"2选 0x"},
       u"自定义选重键存在无效按键：0x"},
      {"hexadecimal too large",
       {u"1选 0x41", u"2选 0x100000000"},
       u"自定义选重键存在无效按键：0x100000000"},
      {"unknown name", {u"1选 0x41", u"2选 VK_FOO"}, u"自定义选重键存在无效按键：VK_FOO"},
      {"decimal out of range",
       {u"1选 0x41", u"2选 4294967296"},
       u"自定义选重键存在无效按键：4294967296"},
  };
  for (const auto& c : cases) {
    const SelectionParseResult result = Parse(c.lines);
    EXPECT_FALSE(result.valid) << c.name;
    EXPECT_EQ(result.error, c.error) << c.name;
    EXPECT_EQ(result.bindings.at(1), std::vector<std::int32_t>{65}) << c.name;
    EXPECT_EQ(result.bindings.at(2), std::vector<std::int32_t>{50}) << c.name;
  }
}

TEST(ParseSelectionBindings, ReadsBackWhatTheFileTextWrites) {
  const SelectionBindings written = {{1, {32, 186}}, {2, {-5, 0x7FFFFFFF}},
                                     {3, {}},        {4, {160}},
                                     {5, {65}},      {6, {54}},
                                     {7, {55}},      {8, {56}},
                                     {9, {57}},      {10, {8, 48}}};
  const SelectionBindings otherDefaults = {{1, {1}}, {2, {2}}, {11, {3}}};
  const auto result = Parse(SplitCrLf(BuildSelectionFileText(written)), otherDefaults);
  ASSERT_TRUE(result.valid);
  SelectionBindings expected = written;
  expected[11] = {3};  // outside the ten lines, so left as the defaults had it
  EXPECT_EQ(result.bindings, expected);
}

TEST(SelectionBindingsFile, WriteEnsureAndRead) {
  const TempFolder folder;
  const fs::path path = folder.path() / "自定义选重键.txt";
  EnsureSelectionBindingsFile(path);
  const std::string bytes = ReadFileBytes(path);
  EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(ReadSelectionBindingsFile(path), DefaultSelectionBindings());

  const SelectionBindings rebound = {{1, {32}}, {2, {186}}, {3, {222}}};
  WriteSelectionBindingsFile(path, rebound);
  SelectionBindings expected = rebound;
  for (std::int32_t choice = 4; choice <= 10; ++choice) {
    expected[choice] = {};
  }
  EXPECT_EQ(ReadSelectionBindingsFile(path), expected);

  const std::string before = ReadFileBytes(path);
  EnsureSelectionBindingsFile(path);
  EXPECT_EQ(ReadFileBytes(path), before);
}

TEST(SelectionBindingsFile, UnreadableOrInvalidFilesGiveTheDefaults) {
  const TempFolder folder;
  const fs::path bad = folder.write("bad.txt", "1选 0x41\n2选 VK_FOO\n");
  fs::create_directory(folder.path() / "folder");
  const fs::path utf16 = folder.write("utf16.txt", std::string("\xFF\xFE"
                                                               "1\0\x09\x90 \0"
                                                               "6\0"
                                                               "5\0",
                                                               12));
  EXPECT_EQ(ReadSelectionBindingsFile(bad), DefaultSelectionBindings());
  EXPECT_EQ(ReadSelectionBindingsFile(folder.path() / "missing.txt"), DefaultSelectionBindings());
  EXPECT_EQ(ReadSelectionBindingsFile(folder.path() / "folder"), DefaultSelectionBindings());
  EXPECT_EQ(ReadSelectionBindingsFile(utf16).at(1), std::vector<std::int32_t>{65});
}

TEST(SelectionBindingsFile, FailuresCarryTheirTexts) {
  const TempFolder folder;
  EXPECT_THAT([] { EnsureSelectionBindingsFile(fs::path()); },
              ThrowsMessage<std::invalid_argument>(StrEq("Invalid selection configuration path")));
  EXPECT_THAT([&] { EnsureSelectionBindingsFile(folder.path() / std::string("a\0b", 3)); },
              ThrowsMessage<std::invalid_argument>(StrEq("Invalid selection configuration path")));
  EXPECT_THAT([&] { EnsureSelectionBindingsFile(folder.path() / "no" / "folder.txt"); },
              ThrowsMessage<std::runtime_error>(StrEq("Cannot write configuration")));
  EXPECT_THAT([&] { WriteSelectionBindingsFile(folder.path() / std::string("a\0b", 3), {}); },
              ThrowsMessage<std::invalid_argument>(StrEq("Embedded NUL in configuration path")));
}

TEST(ParseSelectionBindings, AnyInputReportsExactlyOneOutcome) {
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    const SelectionParseResult result = Parse(GarbageLines(seed, 6));
    EXPECT_EQ(result.valid, result.error.empty()) << seed;
    if (result.valid) {
      // What was read writes back and reads again to the same bindings.
      const auto again = Parse(SplitCrLf(BuildSelectionBindingsText(result.bindings)), {});
      ASSERT_TRUE(again.valid) << seed;
      for (std::int32_t choice = 1; choice <= 10; ++choice) {
        const auto found = result.bindings.find(choice);
        const auto keys =
            found == result.bindings.end() ? std::vector<std::int32_t>{} : found->second;
        EXPECT_EQ(again.bindings.at(choice), keys) << seed;
      }
    }
  }
}

}  // namespace
}  // namespace tolvane::core::testing
