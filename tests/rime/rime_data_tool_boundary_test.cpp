// The boundary every Rime data tool reports its failures through.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "rime/data_tools/data_tool_files.h"

namespace tolvane::rime::testing {
namespace {

using data_tool_files::AtBoundary;

// A tool's result passes through AtBoundary unchanged, while whatever it throws is turned into an
// error with code 1 and the caller's domain.
TEST(RimeDataToolBoundaryTest, FailuresBecomeOneErrorOfTheToolsDomain) {
  const struct {
    const char* what;
    std::function<int()> tool;
    std::string message;  // empty: the tool's result comes back
  } cases[] = {
      {"success", [] { return 7; }, ""},
      {"standard exception", []() -> int { throw std::runtime_error("方案包没有源文件。"); },
       "方案包没有源文件。"},
      {"standard exception without text", []() -> int { throw std::runtime_error(""); },
       "方案资源导入失败。"},
      {"exception of a library beneath", []() -> int { throw 42; }, "方案资源导入异常。"},
  };
  for (const auto& c : cases) {
    // The sentinel domain reveals whether a successful call leaves the caller's error alone.
    platform::Error error{"untouched", 0, ""};
    auto result =
        AtBoundary(&error, "TolvaneRimeImport", "方案资源导入失败。", "方案资源导入异常。", c.tool);
    // Only the success row has an empty message. The runtime_error with empty text expects the
    // first fallback, 方案资源导入失败。, and the thrown int 42, which has no what(), expects the second,
    // 方案资源导入异常。
    if (c.message.empty()) {
      EXPECT_EQ(result, 7) << c.what;
      EXPECT_EQ(error.domain, "untouched") << c.what;
    } else {
      EXPECT_FALSE(result) << c.what;
      EXPECT_EQ(error.domain, "TolvaneRimeImport") << c.what;
      EXPECT_EQ(error.code, 1) << c.what;
      EXPECT_EQ(error.message, c.message) << c.what;
    }
  }
}

}  // namespace
}  // namespace tolvane::rime::testing
