/*
 * Checks the shortcut rules at three levels: which key and modifier pairs are reserved for
 * candidate adjustment, when a whole dictionary of bindings is valid, and how a partial dictionary
 * is completed. Most validation cases start from TLDefaultShortcuts and change one action, so a
 * refusal can be traced to that change. Bindings are built as raw JSON, because the validator must
 * also judge values of the wrong type.
 */
#include "catalog/settings/shortcut_rules.h"

#include <gtest/gtest.h>

namespace tolvane::catalog {
namespace {

using json = nlohmann::json;

// Code and flags are taken as json rather than integers, so a case can pass 4.5 or "262144" and
// reach the type checks unchanged.
json Binding(bool enabled, json code, json flags, json label = "K") {
  return {{"enabled", enabled}, {"code", code}, {"flags", flags}, {"label", label}};
}

// The defaults with one action's binding replaced (or removed with null).
json With(std::string_view action, json binding) {
  json shortcuts = TLDefaultShortcuts();
  if (binding.is_null())
    shortcuts.erase(std::string(action));
  else
    shortcuts[std::string(action)] = binding;
  return shortcuts;
}

TEST(ShortcutRules, ReservedAdjustment) {
  struct Case {
    std::int64_t code;
    std::uint64_t flags;
    bool reserved;
  };
  // Modifiers must match exactly: key 18 is reserved with Control but not with Control+Option or
  // Control+Command. Shift may join Control (key 87) but not Option (key 18).
  const Case cases[] = {
      {18, kControlFlag, true},
      {87, kControlFlag | kShiftFlag, true},
      {29, kOptionFlag, true},
      {18, kOptionFlag | kShiftFlag, false},
      {18, kControlFlag | kCommandFlag, false},
      {18, kControlFlag | kOptionFlag, false},
      {38, kControlFlag, false},
      {81, kControlFlag, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TLReservedAdjustment(c.code, c.flags), c.reserved) << c.code << " " << c.flags;
}

TEST(ShortcutRules, Validation) {
  json onlyRequired = TLDefaultShortcuts();
  onlyRequired.erase("language");
  onlyRequired.erase("addWord");
  struct Case {
    const char* name;
    json shortcuts;
    bool valid;
  };
  // Switching a binding off lifts the reserved and collision checks but not the checks of its
  // form: Control on key 18 passes when disabled, yet a disabled Shift-only binding, code 132 or
  // an empty label still fails.
  const Case cases[] = {
      {"defaults", TLDefaultShortcuts(), true},
      {"only the required actions", onlyRequired, true},
      {"charset missing", With("charset", nullptr), false},
      {"not a dictionary", json::array(), false},
      {"Control+1 enabled", With("recent", Binding(true, 18, kControlFlag)), false},
      {"Control+1 disabled", With("recent", Binding(false, 18, kControlFlag)), true},
      {"Shift alone", With("recent", Binding(false, 4, kShiftFlag)), false},
      {"Caps Lock bit", With("recent", Binding(false, 4, kControlFlag | 0x10000)), false},
      {"a Shift key", With("recent", Binding(false, 56, kControlFlag)), false},
      {"code 132", With("recent", Binding(false, 132, kControlFlag)), false},
      {"code 131", With("recent", Binding(false, 131, kControlFlag)), true},
      {"fractional code", With("recent", Binding(false, 4.5, kControlFlag)), false},
      {"two enabled on Control+J", With("recent", Binding(true, 38, kControlFlag)), false},
      {"disabled collision", With("recent", Binding(false, 38, kControlFlag)), true},
      {"label of 32 units", With("recent", Binding(false, 4, kControlFlag, std::string(32, 'x'))),
       true},
      {"label of 33 units", With("recent", Binding(false, 4, kControlFlag, std::string(33, 'x'))),
       false},
      {"empty label", With("recent", Binding(false, 4, kControlFlag, "")), false},
      {"enabled as a string",
       With("recent", {{"enabled", "yes"}, {"code", 4}, {"flags", kControlFlag}, {"label", "H"}}),
       false},
      {"flags as a string", With("recent", Binding(false, 4, "262144")), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TLValidShortcuts(c.shortcuts), c.valid) << c.name;
}

TEST(ShortcutRules, ExpansionCompletesAndSwitchesOffReservedCombinations) {
  // Expansion keeps the key and flags of a reserved binding and clears only enabled. It fills
  // absent actions from the defaults and carries unknown entries such as extra through, and the
  // result must still pass validation.
  json given = {{"recent", Binding(true, 18, kControlFlag)}, {"extra", 1}};
  json expanded = TLExpandedShortcuts(given);
  EXPECT_EQ(expanded["recent"], Binding(false, 18, kControlFlag));
  EXPECT_EQ(expanded["charset"], TLDefaultShortcuts()["charset"]);
  EXPECT_EQ(expanded["extra"], 1);
  EXPECT_TRUE(TLValidShortcuts(expanded));
  EXPECT_EQ(TLExpandedShortcuts(nullptr), TLDefaultShortcuts());
}

TEST(ShortcutRules, BindingRoundTripsThroughJson) {
  ShortcutBinding binding{true, 38, kControlFlag | kShiftFlag, "J"};
  EXPECT_EQ(ShortcutBinding::FromJson(binding.ToJson()), binding);
  // Flags and label are absent here; an incomplete object gives no binding rather than one with
  // filled-in values.
  EXPECT_FALSE(ShortcutBinding::FromJson(json{{"enabled", true}, {"code", 38}}));
}

}  // namespace
}  // namespace tolvane::catalog
