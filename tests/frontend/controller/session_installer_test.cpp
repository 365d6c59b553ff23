/*
 * Runs a table of option sets through SameSessionOptions against one applied set: showCode and
 * codeMask may be present or absent without effect, while a changed, removed or added option of
 * another name makes the sets differ.
 */
#include "frontend/controller/session_installer.h"

#include <gtest/gtest.h>

#include <vector>

namespace tolvane::frontend {
namespace {

TEST(SameSessionOptions, IgnoresTheSessionIndependentOptionsOnly) {
  const nlohmann::json applied = {{"maxCodeLength", 4}, {"autoCommit", true}};
  struct Case {
    nlohmann::json options;
    bool same;
  };
  const std::vector<Case> cases = {
      {{{"maxCodeLength", 4}, {"autoCommit", true}}, true},
      {{{"maxCodeLength", 4}, {"autoCommit", true}, {"showCode", true}}, true},
      {{{"maxCodeLength", 4}, {"autoCommit", true}, {"codeMask", "*"}}, true},
      {{{"maxCodeLength", 5}, {"autoCommit", true}}, false},            // a value changed
      {{{"maxCodeLength", 4}}, false},                                  // one removed
      {{{"maxCodeLength", 4}, {"autoCommit", true}, {"x", 1}}, false},  // one added
      {nlohmann::json::array(), false},                                 // read as no options at all
  };
  for (const Case& c : cases)
    EXPECT_EQ(SameSessionOptions(c.options, applied), c.same) << c.options.dump();
  // Null options equal an empty object, and showCode alone equals no options. The array in the
  // table fails only because the applied set has two options to miss.
  EXPECT_TRUE(SameSessionOptions(nlohmann::json(), nlohmann::json::object()));
  EXPECT_TRUE(SameSessionOptions({{"showCode", false}}, nlohmann::json::object()));
}

}  // namespace
}  // namespace tolvane::frontend
