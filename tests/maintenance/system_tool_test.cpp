/*
 * Runs small real programs through Run and checks that arguments arrive unchanged, that both
 * output streams come back as one string, and that a failure is thrown with a readable message.
 */
#include "maintenance/tool/system_tool.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tolvane::maintenance {
namespace {

std::string failure(const std::string& tool, const std::vector<std::string>& arguments) {
  try {
    Run(tool, arguments);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "(no failure)";
}

TEST(SystemToolTest, ArgumentsArePassedVerbatimAndOutputsJoined) {
  // printf repeats its format for each argument, so a bar marks where each one ended. A shell in
  // between would have expanded $HOME and run x.
  EXPECT_EQ(maintenance::Run("/usr/bin/printf", {"%s|", "a b", "$HOME;", "`x`"}),
            "a b|$HOME;|`x`|");
  EXPECT_EQ(maintenance::Run("/usr/bin/env", {"sh", "-c", "echo out; echo err >&2"}), "out\nerr\n");
}

TEST(SystemToolTest, FailuresCarryTheToolsOutput) {
  // The second tool prints the single byte 0xFF, which is not valid UTF-8, and a fixed message
  // replaces it. The third never starts, so the text is the system's own.
  const struct {
    std::string tool;
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {"/usr/bin/env", {"sh", "-c", "echo 无法验证 >&2; exit 3"}, "无法验证\n"},
      {"/usr/bin/env", {"sh", "-c", "printf '\\377'; exit 1"}, "System tool failed"},
      {"/nonexistent/tool", {}, "No such file or directory"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(failure(c.tool, c.arguments), c.message) << c.tool;
}

}  // namespace
}  // namespace tolvane::maintenance
