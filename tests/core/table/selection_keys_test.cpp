// Selection keys: which key chooses which candidate, and the text the choice commits.

#include "core/table/settings/selection_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "composition_fixture.h"
#include "core/table/keys/virtual_keys.h"
#include "core/table/output/output_action.h"
#include "core/table/settings/utf8_text.h"

namespace tolvane::core::testing {
namespace {

std::string Narrow(std::u16string_view text) {
  const auto bytes = platform::EncodeUtf8Text(text, false);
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
      {"default 1", DefaultSelectionBindings(), '1', 1},
      {"default 9", DefaultSelectionBindings(), '9', 9},
      {"default 0 is the tenth", DefaultSelectionBindings(), '0', 10},
      {"default letter unbound", DefaultSelectionBindings(), 'A', std::nullopt},
      {"default keypad unbound", DefaultSelectionBindings(), kVirtualKeyNumpad0 + 1, std::nullopt},
      {"left shift bound alone", {{1, {kVirtualKeyLeftShift}}}, kVirtualKeyLeftShift, 1},
      {"generic shift not bound by its variant",
       {{1, {kVirtualKeyLeftShift}}},
       kVirtualKeyShift,
       std::nullopt},
      {"right shift not bound by left",
       {{1, {kVirtualKeyLeftShift}}},
       kVirtualKeyRightShift,
       std::nullopt},
      {"left shift falls back to generic", {{1, {kVirtualKeyShift}}}, kVirtualKeyLeftShift, 1},
      {"right shift falls back to generic", {{1, {kVirtualKeyShift}}}, kVirtualKeyRightShift, 1},
      {"control variants", {{2, {kVirtualKeyControl}}}, kVirtualKeyRightControl, 2},
      {"alt variants", {{3, {kVirtualKeyAlt}}}, kVirtualKeyLeftAlt, 3},
      {"right windows key", {{4, {kVirtualKeyLeftWindows}}}, kVirtualKeyRightWindows, 4},
      {"left windows key has no fallback",
       {{4, {kVirtualKeyRightWindows}}},
       kVirtualKeyLeftWindows,
       std::nullopt},
      {"exact binding beats fallback",
       {{1, {kVirtualKeyShift}}, {2, {kVirtualKeyRightShift}}},
       kVirtualKeyRightShift,
       2},
      {"lower choice owns a shared key", {{2, {'A'}}, {1, {'A'}}}, 'A', 1},
      {"choice outside 1 to 10 ignored", {{0, {'A'}}, {11, {'B'}}}, 'A', std::nullopt},
      {"choice 11 ignored", {{11, {'B'}}}, 'B', std::nullopt},
      {"unbound by an empty list", {{1, {}}}, '1', std::nullopt},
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
      {"second candidate", '2', three, true, u"式"},
      {"digit beyond the page types after the first", '5', three, true, u"工5"},
      {"zero beyond the page", '0', three, true, u"工0"},
      {"empty page", '1', {}, true, u""},
      {"unbound key", 'A', three, false, u""},
      {"commit text of an entry", '1', {u"显示\u001E提交"}, true, u"提交"},
      {"macro expanded", '1', {u"{日期}"}, true, date},
      {"action kept for the post-processor", '1', {u"{添加}"}, true, u"{添加}"},
      {"action as commit text", '2', {u"甲", u"加词\u001E{加词}"}, true, u"{加词}"},
      {"action joined to a digit gives the digit", '3', {u"{添加}"}, true, u"3"},
      {"hide action joined to a digit", '4', {u"{隐藏候选}", u"乙"}, true, u"4"},
      {"macro text joined to a digit", '3', {u"{日期}"}, true, date + u"3"},
  };
  ExpectSelections(SelectionKeys(DefaultSelectionBindings()), cases);
}

// Users move choices to letters, punctuation and modifiers; a main-row digit that is no longer
// bound to a choice is no selection key, and keypad digits count as digits when bound.
TEST(SelectionKeys, ReboundKeysSelect) {
  const SelectionKeys keys({{1, {kVirtualKeySpace, kVirtualKeySemicolon}},  // space and ";"
                            {2, {kVirtualKeyQuote, '2'}},                   // "'" and "2"
                            {3, {kVirtualKeyLeftShift}},                    // left Shift
                            {5, {'A'}},                                     // "a"
                            {6, {kVirtualKeyNumpad0 + 6}},                  // keypad 6
                            {7, {}},                                        // unbound
                            {10, {'0', kVirtualKeyNumpad0}}});              // "0" and keypad 0
  const std::vector<std::u16string> three = {u"工", u"式", u"戒"};
  const SelectCase cases[] = {
      {"space picks the first", kVirtualKeySpace, three, true, u"工"},
      {"semicolon picks the first", kVirtualKeySemicolon, three, true, u"工"},
      {"quote picks the second", kVirtualKeyQuote, three, true, u"式"},
      {"digit two still picks the second", '2', three, true, u"式"},
      {"left shift picks the third", kVirtualKeyLeftShift, three, true, u"戒"},
      {"right shift is not bound", kVirtualKeyRightShift, three, false, u""},
      {"unbound digit 1", '1', three, false, u""},
      {"unbound digit 7", '7', three, false, u""},
      {"letter beyond the page yields nothing", 'A', three, true, u""},
      {"keypad digit beyond the page types its choice", kVirtualKeyNumpad0 + 6, three, true,
       u"工6"},
      {"keypad zero is the tenth", kVirtualKeyNumpad0, three, true, u"工0"},
      {"letter within a longer page", 'A', {u"一", u"二", u"三", u"四", u"五"}, true, u"五"},
      {"bound key on an empty page", kVirtualKeySpace, {}, true, u""},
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
      {kVirtualKeyShift, 0x2A, false, kVirtualKeyLeftShift},
      {kVirtualKeyShift, 0x36, false, kVirtualKeyRightShift},
      {kVirtualKeyShift, 0x1D, true, kVirtualKeyShift},
      {kVirtualKeyControl, 0, false, kVirtualKeyLeftControl},
      {kVirtualKeyControl, 0, true, kVirtualKeyRightControl},
      {kVirtualKeyAlt, 0, false, kVirtualKeyLeftAlt},
      {kVirtualKeyAlt, 0x38, true, kVirtualKeyRightAlt},
      {'A', 0x2A, true, 'A'},
      {kVirtualKeyLeftShift, 0x36, false, kVirtualKeyLeftShift},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResolveSelectionVirtualKey(c.key, c.scanCode, c.extended), c.resolved)
        << c.key << " " << c.scanCode << " " << c.extended;
  }
}

}  // namespace
}  // namespace tolvane::core::testing
