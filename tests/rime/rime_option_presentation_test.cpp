// How switches of a Rime schema read in the menu: toggles, fixed titles, common prefixes and
// the current state.

#include "rime/rime_option_presentation.h"

#include <gtest/gtest.h>

namespace tolvane::tsf {
namespace {

struct Case {
  const char* what;
  bool radio;
  std::string option;
  std::vector<std::u16string> titles;
  std::vector<bool> selected;
  RimeOptionPresentation expected;
};

// The switch sits at index 2, which is why untitled rows expect 选项3: the number shown is the index
// plus one. A radio group gets one option per choice, such as r0 and r1, while both choices of a
// simple switch share one option name. `selected` needs as many items as `titles`.
rime::SchemaSwitch MakeSwitch(const Case& c) {
  rime::SchemaSwitch result{2, c.radio, {}};
  for (std::size_t i = 0; i < c.titles.size(); ++i)
    result.choices.push_back(
        {c.radio ? c.option + std::to_string(i) : c.option, c.titles[i], c.selected[i]});
  return result;
}

// In the surrogate row the two characters are D840 DC00 and D840 DC01 in UTF-16, so the titles
// agree for three units: 字, 体 and D840. Cutting there would leave broken halves, so the prefix has
// to shrink to 字体.
const Case kOptionCases[] = {
    {"off/on words at the start of reversed labels",
     false,
     "emoji",
     {u"开启", u"关闭"},
     {true, false},
     {L"启用 emoji", {L"开启", L"关闭"}, 0, true}},
    {"one-character words after a stem with a colon",
     false,
     "zh",
     {u"繁体：关", u"繁体：开"},
     {false, true},
     {L"启用繁体", {L"繁体：关", L"繁体：开"}, 1, true}},
    {"bare words take the option name",
     false,
     "traditional",
     {u"关", u"开"},
     {false, false},
     {L"启用 traditional", {L"关", L"开"}, 1, true}},
    {"a fixed title comes before toggle detection",
     false,
     "ascii_mode",
     {u"关", u"开"},
     {true, false},
     {L"输入模式：关闭", {L"关闭", L"开启"}, 0, false}},
    {"punctuation labels are named",
     false,
     "ascii_punct",
     {u"。，", u"．，"},
     {false, true},
     {L"标点：西文标点", {L"中文标点", L"西文标点"}, 0, false}},
    {"a radio group is never a toggle",
     true,
     "r",
     {u"关", u"开"},
     {false, true},
     {L"选项3：开启", {L"关闭", L"开启"}, 0, false}},
    {"a Chinese prefix becomes the title",
     true,
     "r",
     {u"字形：简体", u"字形：繁体"},
     {true, false},
     {L"字形：简体", {L"简体", L"繁体"}, 0, false}},
    {"an ASCII prefix stays in the labels",
     false,
     "x",
     {u"ab one", u"ab two"},
     {false, true},
     {L"选项3：ab two", {L"ab one", L"ab two"}, 0, false}},
    {"the prefix never splits a surrogate pair",
     true,
     "r",
     {u"字体\U00020000", u"字体\U00020001"},
     {false, true},
     {L"字体：" + WidenUnits(u"\U00020001"),
      {WidenUnits(u"\U00020000"), WidenUnits(u"\U00020001")},
      0,
      false}},
    {"several selected",
     true,
     "r",
     {u"甲", u"乙", u"丙"},
     {true, true, false},
     {L"选项3：多项已启用", {L"甲", L"乙", L"丙"}, 0, false}},
    {"none selected",
     true,
     "r",
     {u"甲", u"乙"},
     {false, false},
     {L"选项3：未选择", {L"甲", L"乙"}, 0, false}},
    {"the early-commit option spells out its code label",
     false,
     "tung_sentence_early_commit_to_preedit",
     {u"编码", u"上屏"},
     {true, false},
     {L"上屏位置：编码区", {L"编码区", L"上屏"}, 0, false}},
};

TEST(RimeOptionPresentation, DerivesTitlesLabelsAndToggles) {
  for (const Case& c : kOptionCases) {
    const rime::SchemaSwitch schemaSwitch = MakeSwitch(c);
    // The option names in the table are ASCII, so widening them char by char gives valid UTF-16.
    const RimeOptionPresentation got = presentRimeOption(
        schemaSwitch, WidenUnits(std::u16string(c.option.begin(), c.option.end())));
    EXPECT_EQ(NarrowUnits(got.title), NarrowUnits(c.expected.title)) << c.what;
    EXPECT_EQ(got.labels, c.expected.labels) << c.what;
    EXPECT_EQ(got.toggle, c.expected.toggle) << c.what;
    // For a toggle, the index is the position of the "on" label, not of the selected one: {关, 开}
    // with nothing selected still gives 1, and the reversed {开启, 关闭} gives 0. The other rows hold
    // a filler 0 that is not compared.
    if (c.expected.toggle) {
      EXPECT_EQ(got.index, c.expected.index) << c.what;
    }
  }
}

TEST(RimeOptionPresentation, NoChoicesGiveTheEmptyPresentation) {
  const RimeOptionPresentation got = presentRimeOption({0, false, {}}, L"x");
  EXPECT_TRUE(got.title.empty());
  EXPECT_TRUE(got.labels.empty());
  EXPECT_FALSE(got.toggle);
}

TEST(RimeOptionPresentation, UnitsConvertBackUnchanged) {
  const std::u16string text = u"a字\U00020000";
  // The last character takes two UTF-16 units, so the text has four. The widened form must keep
  // four as well, one wchar_t per unit, even where wchar_t could hold the whole character.
  EXPECT_EQ(WidenUnits(text).size(), text.size());
  EXPECT_EQ(NarrowUnits(WidenUnits(text)), text);
}

}  // namespace
}  // namespace tolvane::tsf
