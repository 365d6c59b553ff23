// Selection keys: which key chooses which candidate, and the text the choice commits.

#include "core/table/settings/selection_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "composition_fixture.h"
#include "core/table/output/output_action.h"
#include "core/table/settings/utf8_text.h"

namespace tolvane::core::testing {
namespace {

std::string Narrow(std::u16string_view text) {
  const auto bytes = EncodeUtf8Text(text, false);
  return std::string(bytes.begin(), bytes.end());
}

TEST(SelectionKeys, NumberFollowsTheBindings) {
  struct Case {
    const char* name;
    SelectionBindings bindings;
    std::int32_t key;
    std::optional<std::int32_t> choice;
  };
  const Case cases[] = {
      {"default 1", DefaultSelectionBindings(), 49, 1},
      {"default 9", DefaultSelectionBindings(), 57, 9},
      {"default 0 is the tenth", DefaultSelectionBindings(), 48, 10},
      {"default letter unbound", DefaultSelectionBindings(), 65, std::nullopt},
      {"default keypad unbound", DefaultSelectionBindings(), 97, std::nullopt},
      {"left shift bound alone", {{1, {160}}}, 160, 1},
      {"generic shift not bound by its variant", {{1, {160}}}, 16, std::nullopt},
      {"right shift not bound by left", {{1, {160}}}, 161, std::nullopt},
      {"left shift falls back to generic", {{1, {16}}}, 160, 1},
      {"right shift falls back to generic", {{1, {16}}}, 161, 1},
      {"control variants", {{2, {17}}}, 163, 2},
      {"alt variants", {{3, {18}}}, 164, 3},
      {"right windows key", {{4, {91}}}, 92, 4},
      {"left windows key has no fallback", {{4, {92}}}, 91, std::nullopt},
      {"exact binding beats fallback", {{1, {16}}, {2, {161}}}, 161, 2},
      {"lower choice owns a shared key", {{2, {65}}, {1, {65}}}, 65, 1},
      {"choice outside 1 to 10 ignored", {{0, {65}}, {11, {66}}}, 65, std::nullopt},
      {"choice 11 ignored", {{11, {66}}}, 66, std::nullopt},
      {"unbound by an empty list", {{1, {}}}, 49, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SelectionKeys(c.bindings).Number(c.key), c.choice) << c.name;
  }
}

struct SelectCase {
  const char* name;
  std::int32_t key;
  std::vector<std::u16string> candidates;
  bool handled;
  std::u16string text;
};

void ExpectSelections(const SelectionKeys& keys, std::span<const SelectCase> cases) {
  const OutputContext context = TestContext();
  for (const auto& c : cases) {
    const SelectionOutcome outcome = keys.Select(c.key, c.candidates, context);
    EXPECT_EQ(outcome.handled, c.handled) << c.name;
    EXPECT_EQ(outcome.text, c.text) << c.name << ": " << Narrow(outcome.text);
  }
}

TEST(SelectionKeys, DefaultKeysSelectFromThePage) {
  const std::vector<std::u16string> three = {u"工", u"式", u"戒"};
  const std::u16string date = NormalizeOutputAction(u"{日期}", TestContext()).text;
  ASSERT_FALSE(date.empty());
  ASSERT_NE(date, u"{日期}");
  const SelectCase cases[] = {
      {"second candidate", 50, three, true, u"式"},
      {"digit beyond the page types after the first", 53, three, true, u"工5"},
      {"zero beyond the page", 48, three, true, u"工0"},
      {"empty page", 49, {}, true, u""},
      {"unbound key", 65, three, false, u""},
      {"commit text of an entry", 49, {u"显示\u001E提交"}, true, u"提交"},
      {"macro expanded", 49, {u"{日期}"}, true, date},
      {"action kept for the post-processor", 49, {u"{添加}"}, true, u"{添加}"},
      {"action as commit text", 50, {u"甲", u"加词\u001E{加词}"}, true, u"{加词}"},
      {"action joined to a digit gives the digit", 51, {u"{添加}"}, true, u"3"},
      {"hide action joined to a digit", 52, {u"{隐藏候选}", u"乙"}, true, u"4"},
      {"macro text joined to a digit", 51, {u"{日期}"}, true, date + u"3"},
  };
  ExpectSelections(SelectionKeys(DefaultSelectionBindings()), cases);
}

// Users move choices to letters, punctuation and modifiers; a main-row digit that is no longer
// bound to a choice is no selection key, and keypad digits count as digits when bound.
TEST(SelectionKeys, ReboundKeysSelect) {
  const SelectionKeys keys({{1, {32, 186}},    // space and ";"
                            {2, {222, 50}},    // "'" and "2"
                            {3, {160}},        // left Shift
                            {5, {65}},         // "a"
                            {6, {102}},        // keypad 6
                            {7, {}},           // unbound
                            {10, {48, 96}}});  // "0" and keypad 0
  const std::vector<std::u16string> three = {u"工", u"式", u"戒"};
  const SelectCase cases[] = {
      {"space picks the first", 32, three, true, u"工"},
      {"semicolon picks the first", 186, three, true, u"工"},
      {"quote picks the second", 222, three, true, u"式"},
      {"digit two still picks the second", 50, three, true, u"式"},
      {"left shift picks the third", 160, three, true, u"戒"},
      {"right shift is not bound", 161, three, false, u""},
      {"unbound digit 1", 49, three, false, u""},
      {"unbound digit 7", 55, three, false, u""},
      {"letter beyond the page yields nothing", 65, three, true, u""},
      {"keypad digit beyond the page types its choice", 102, three, true, u"工6"},
      {"keypad zero is the tenth", 96, three, true, u"工0"},
      {"letter within a longer page", 65, {u"一", u"二", u"三", u"四", u"五"}, true, u"五"},
      {"bound key on an empty page", 32, {}, true, u""},
  };
  ExpectSelections(keys, cases);
}

TEST(ResolveSelectionVirtualKey, PicksTheSideOfModifiers) {
  struct Case {
    std::int32_t key;
    std::uint32_t scanCode;
    bool extended;
    std::int32_t resolved;
  };
  const Case cases[] = {
      {16, 0x2A, false, 160}, {16, 0x36, false, 161}, {16, 0x1D, true, 16},
      {17, 0, false, 162},    {17, 0, true, 163},     {18, 0, false, 164},
      {18, 0x38, true, 165},  {65, 0x2A, true, 65},   {160, 0x36, false, 160},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResolveSelectionVirtualKey(c.key, c.scanCode, c.extended), c.resolved)
        << c.key << " " << c.scanCode << " " << c.extended;
  }
}

}  // namespace
}  // namespace tolvane::core::testing
