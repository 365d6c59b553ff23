/*
 * Checks the text form of the ten selection keys: how it splits into groups, how tokens map to key
 * codes and back, how it is exported to and imported from the selection file, and how two edits of
 * one baseline merge. Export and import are checked against each other as a round trip, and import
 * also against files built straight from core bindings. Most checks are tables of input and
 * expected result.
 */
#include "catalog/settings/selection_key_text.h"

#include <gtest/gtest.h>

#include "core/table/keys/virtual_keys.h"
#include "core/table/settings/selection_bindings_text.h"

namespace tolvane::catalog {
namespace {

TEST(SelectionKeyText, Groups) {
  struct Case {
    std::string text;
    bool valid;
  };
  // A valid text has ten groups, either ten characters without spaces or groups parted by
  // whitespace, with | between alternatives. A key may occur once, so "1|2 2 ..." fails, while
  // None may repeat. The last case has ten good groups and fails for its length alone.
  const Case cases[] = {
      {"1234567890", true},
      {"1 2 3 4 5 6 7 8 9 0", true},
      {" 1\t2\n3  4 5 6 7 8 9 0 ", true},
      {"123456789", false},
      {"1 2 3 4 5 6 7 8 9 0 a", false},
      {"a|A 2 3 4 5 6 7 8 9 0", false},
      {"1|2 2 3 4 5 6 7 8 9 0", false},
      {"None None None None None None None None None None", true},
      {"Space Tab N1 F12 ; ' [ ] , .", true},
      {"LCmd|RCmd LShift LButton XButton2 NDivide Home ForwardDelete CapsLock F24 Up", true},
      {"space 2 3 4 5 6 7 8 9 0", false},
      {"1|N1 2 3 4 5 6 7 8 9 None", true},
      {"1| 2 3 4 5 6 7 8 9 0", false},
      {"1 2 3 4 5 6 7 8 9 0" + std::string(65536, ' '), false},
  };
  // The message is cut to 60 characters because one case is longer than 65536.
  for (const Case& c : cases)
    EXPECT_EQ(TLSelectionKeyGroups(c.text).has_value(), c.valid) << c.text.substr(0, 60);
  EXPECT_EQ(TLSelectionKeyGroups("1234567890"), TLSelectionKeyGroups("1 2 3 4 5 6 7 8 9 0"));
}

TEST(SelectionKeyText, TokensAndTheirWrittenForm) {
  // A lowercase letter gives the code of its capital, 65 for a. The capital itself is no token and
  // gives 0.
  EXPECT_EQ(TLSelectionToken("a"), 65);
  EXPECT_EQ(TLSelectionToken("N1"), 97);
  EXPECT_EQ(TLSelectionToken("'"), 222);
  EXPECT_EQ(TLSelectionToken("F24"), 135);
  EXPECT_EQ(TLSelectionToken("A"), 0);
  // Named tokens come first, then single characters.
  EXPECT_EQ(TLSelectionTokenForKey(core::kVirtualKeySpace), "Space");
  EXPECT_EQ(TLSelectionTokenForKey(core::kVirtualKeyLeftWindows), "LCmd");
  EXPECT_EQ(TLSelectionTokenForKey(core::kVirtualKey0), "0");
  EXPECT_EQ(TLSelectionTokenForKey(core::kVirtualKeyBackslash), "\\");
  EXPECT_FALSE(TLSelectionTokenForKey(3));
}

std::u16string FileOf(std::string_view text) {
  platform::Error error;
  std::optional<std::u16string> file = TLExportSelectionText(text, &error);
  // A function that returns a value cannot use ASSERT_TRUE. After a failure the empty text goes on
  // to the import, which refuses it.
  EXPECT_TRUE(file) << error.message;
  return file.value_or(u"");
}

TEST(SelectionKeyText, ExportThenImportKeepsTheText) {
  const std::string texts[] = {"1 2 3 4 5 6 7 8 9 0", "a s d f g h j k l ;",
                               "1|N1 2|N2 3 4 5 6 7 8 9 None", "Space Tab N1 F12 ; ' [ ] , .",
                               "LCmd|RCmd 2 3 4 5 6 7 8 9 0"};
  for (const std::string& text : texts) {
    platform::Error error;
    EXPECT_EQ(TLImportSelectionText(FileOf(text), &error), text) << error.message;
  }
}

TEST(SelectionKeyText, ImportDropsRepeatsAndPairsTheLeftCommand) {
  core::SelectionBindings bindings = core::DefaultSelectionBindings();
  // The index is the number of the choice, starting at 1. Choice 3 repeats the left Command of
  // choice 1 and keeps only its 3, while choice 1 gains RCmd. The leading byte order mark is
  // accepted.
  bindings[1] = {core::kVirtualKeyLeftWindows};
  bindings[3] = {core::kVirtualKeyLeftWindows, '3'};
  platform::Error error;
  EXPECT_EQ(TLImportSelectionText(u"\uFEFF" + core::BuildSelectionFileText(bindings), &error),
            "LCmd|RCmd 2 3 4 5 6 7 8 9 0");

  bindings = core::DefaultSelectionBindings();
  // Code 3 has no token, so the import names the choice and the code in hexadecimal.
  bindings[2] = {3};
  EXPECT_FALSE(TLImportSelectionText(core::BuildSelectionFileText(bindings), &error));
  EXPECT_EQ(error.message, "第 2 选包含 Mac 尚未支持的键 0x3，未修改草稿。");
  EXPECT_EQ(error.domain, kSelectionErrorDomain);

  EXPECT_FALSE(TLImportSelectionText(u"", &error));
  EXPECT_EQ(error.message, "选重文件为空、编码无效或超过 64K 字符。");
  EXPECT_FALSE(TLImportSelectionText(u"1选 0xZZ", &error));
  EXPECT_EQ(error.message.rfind("自定义选重键存在无效按键：", 0), 0u) << error.message;
}

TEST(SelectionKeyText, ExportRefusesALeftCommandAlone) {
  platform::Error error;
  // Import adds RCmd to a left Command, so a lone LCmd would come back as LCmd|RCmd.
  EXPECT_FALSE(TLExportSelectionText("LCmd 2 3 4 5 6 7 8 9 0", &error));
  EXPECT_EQ(error.message.rfind("仅绑定左 Command 的规则无法等价导出", 0), 0u);
  EXPECT_FALSE(TLExportSelectionText("1 2", &error));
  EXPECT_EQ(error.message, "选重草稿无效，请先修正。");
}

TEST(SelectionKeyText, Merge) {
  struct Case {
    const char* baseline;
    const char* draft;
    const char* latest;
    const char* merged;  // null: fails
  };
  // The second case fails because a would be bound to choices 1 and 2. In the third the draft
  // equals the baseline, so the latest text wins unchanged. The last fails on its nine-key
  // baseline, although draft and latest agree.
  const Case cases[] = {
      {"1 2 3 4 5 6 7 8 9 0", "a 2 3 4 5 6 7 8 9 0", "1 2 3 4 5 6 7 8 9 b", "a 2 3 4 5 6 7 8 9 b"},
      {"1 2 3 4 5 6 7 8 9 0", "a 2 3 4 5 6 7 8 9 0", "1 a 3 4 5 6 7 8 9 0", nullptr},
      {"1234567890", "1234567890", "q w e r t y u i o p", "q w e r t y u i o p"},
      {"1 2 3 4 5 6 7 8 9", "1234567890", "1234567890", nullptr},
  };
  for (const Case& c : cases) {
    platform::Error error;
    std::optional<std::string> merged =
        TLMergeSelectionKeyChanges(c.baseline, c.draft, c.latest, &error);
    // A null expectation must not reach the comparison, which would read it as a C string.
    if (c.merged)
      EXPECT_EQ(merged, c.merged) << error.message;
    else
      EXPECT_FALSE(merged) << *merged;
  }
}

}  // namespace
}  // namespace tolvane::catalog
