// The program as the wizard sees it: exit status, one JSON object on standard output, and the
// refusal on standard error.

#include <gtest/gtest.h>

#include <filesystem>

#include "maintenance/tool/component_operation.h"
#include "maintenance_fixture.h"
#include "tests/support/home_folders.h"

namespace tolvane::maintenance {
namespace {

using test::RunTool;

// Each list is the command line after the program's name. An empty one and one without the word
// `component` get the same text, and the purge is refused for want of a confirmed scan even though
// its home lies in the build folder.
TEST(MaintenanceToolTest, RefusalsGoToStandardErrorWithStatusOne) {
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{}, "请使用双包维护命令 component，或打开对应组件的维护程序。"},
      {{"status"}, "请使用双包维护命令 component，或打开对应组件的维护程序。"},
      {{"component"}, "缺少维护操作。"},
      {{"component", "status", "--apply", "--apply"}, "重复的维护参数"},
      {{"component", "status", "--component"}, "无效的维护参数。"},
      {{"component", "status", "--bogus"}, "无效的维护参数。"},
      {{"component", "repair"}, "无效的操作、组件或清理范围。"},
      {{"component", "status", "--component", "all"}, "无效的操作、组件或清理范围。"},
      {{"component", "status", "--scope", "all"}, "此范围仅用于清理。"},
      {{"component", "install", "--component", "both"}, "此范围仅用于清理。"},
      {{"component", "install", "--purge"}, "当前操作不支持删除用户文件。"},
      {{"component", "status", "--apply"}, "状态查询为只读。"},
      {{"component", "status", "--test-root", "/tmp/elsewhere"}, "隔离目录必须位于项目 build 内。"},
      {{"component", "clean", "--apply", "--purge", "--test-root", TOLVANE_BUILD_DIR "/x"},
       "请先扫描并确认将删除的用户文件。"},
  };
  for (const auto& c : cases) {
    const auto run = RunTool(c.arguments);
    EXPECT_EQ(run.exitCode, 1) << c.message;
    // Nothing may reach standard output on a refusal, so a caller that parses it never meets half
    // an answer.
    EXPECT_EQ(run.out, "") << c.message;
    EXPECT_EQ(run.err, "Maintenance failed: " + c.message + "\n");
  }
}

// The query used here only reads, and it is refused all the same.
TEST(MaintenanceToolTest, TheSuperuserIsRefused) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs the superuser to show the refusal";
  const auto run = RunTool({"component", "status"}, {}, true);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "Maintenance failed: 请以安装所属用户身份运行。\n");
}

// `--help` works without `component` before it, whereas a bare `status` is refused. The usage text
// goes to standard output, with status 0.
TEST(MaintenanceToolTest, HelpPrintsTheUsageLine) {
  const auto run = RunTool({"--help"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, std::string(kUsageLine) + "\n");
}

// Three runs build on each other: one that only plans, one that applies exactly that plan, and a
// status query that reads back what the second left on disk.
TEST(MaintenanceToolTest, AnInstallPreparesRealDataAndPrintsOneReport) {
  test::TestHome home;
  test::MakeInstaller(home / "Base.app", "base", "2.5");
  home.handOver();
  const std::vector<std::string> install = {"component",       "install",     "--package",
                                            home / "Base.app", "--test-root", home.path()};
  const auto plan = RunTool(install);
  ASSERT_EQ(plan.exitCode, 0) << plan.err;
  ASSERT_TRUE(plan.out.ends_with("}\n"));
  const Json planned = Json::parse(plan.out);
  EXPECT_EQ(planned["version"], "2.5");
  EXPECT_EQ(planned.dump() + "\n", plan.out);  // compact, keys sorted

  auto applying = install;
  // The same words are used again with the first run's plan handed back as text, so what is
  // applied is what was shown. Changing the words between the two runs would ask for a different
  // plan.
  applying.insert(applying.end(), {"--apply", "--expected-plan", planned.dump()});
  const auto applied = RunTool(applying, {"TL_MAINTENANCE_PROGRESS=1"});
  ASSERT_EQ(applied.exitCode, 0) << applied.err;
  // With progress switched on, standard output must still hold a single JSON value: `Json::parse`
  // throws on any other text around it.
  const Json report = Json::parse(applied.out);
  EXPECT_EQ(report["applied"], true);
  // The report says false although the status query below says true, so `base` in the report must
  // not be read as the state after the install.
  EXPECT_EQ(report["base"]["installed"], false);
  // Offline (a test root): no input source is touched, so no registration marker.
  EXPECT_EQ(applied.err.find("TL_REGISTER_INPUT"), std::string::npos);
  // No `--directory` was given, so the data is expected in the default folder of the isolated
  // home.
  const std::string data = home / test_support::HomeRelative().data;
  EXPECT_TRUE(std::filesystem::exists(data + "/config.txt"));
  EXPECT_TRUE(std::filesystem::exists(data + "/.tolvane/editable-resources.version"));

  const auto status = RunTool({"component", "status", "--test-root", home.path()});
  ASSERT_EQ(status.exitCode, 0) << status.err;
  const Json state = Json::parse(status.out);
  EXPECT_EQ(state["base"]["installed"], true);
  EXPECT_EQ(state["base"]["damaged"], false);
  EXPECT_EQ(state["base"]["version"], "2.5");
}

TEST(MaintenanceToolTest, AnIsolatedHomeNeverRegistersTheInputSource) {
  test::TestHome home;
  home.handOver();
  // No install comes first, yet the expected refusal is about the isolated home and not about an
  // absent program.
  const auto run = RunTool({"component", "activate", "--apply", "--test-root", home.path()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "Maintenance failed: 隔离目录或其他用户会话不能注册输入源。\n");
}

}  // namespace
}  // namespace tolvane::maintenance
