/*
 * These tests drive the account worker through a fake launcher, a shell script that writes down
 * what it was given and then plays out one outcome. `runWith` turns a returned value or a thrown
 * exception into a plain error string, so a test compares text and then reads the script's record
 * files. The record shows the argument vector, the modes of the program copy and, through its
 * path, whether the copy was removed afterwards. The last test covers process lookup separately,
 * with a real child held alive by a pipe.
 */
#include "maintenance/tool/account_worker.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "maintenance_fixture.h"

extern char** environ;

namespace tolvane::maintenance {
namespace {

namespace fs = std::filesystem;

// Stands in for the privilege launcher: checks the "--user NAME" form, records its argument
// vector and the modes of the copy and its folder, then does what `body` says.
std::string launcher(const test::TestHome& home, const std::string& body) {
  const std::string path = home / "launcher";
  // After `shift 2` the first argument is the path of the program copy, so it is the first line of
  // `arguments` and the rest of the vector follows one per line. Both records are written before
  // `body` runs, which lets a body that just exits still leave them behind.
  test::WriteFile(path,
                  "#!/bin/sh\n[ \"$1\" = --user ] && [ \"$2\" = alice ] || exit 127\n"
                  "shift 2\nprintf '%s\\n' \"$@\" > '" +
                      home / "arguments" +
                      "'\n"
                      "stat -c %a \"$1\" \"$(dirname \"$1\")\" > '" +
                      home / "modes" + "'\n" + body + "\n");
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  return path;
}

std::string runWith(const std::string& launcherPath, const std::vector<std::string>& arguments,
                    Json* report = nullptr) {
  // An empty string means success, and `report` is assigned only then, so a caller must check the
  // string before reading the report.
  try {
    const Json result = RunAsAccount({"1001", "alice", "/home/alice", 1001}, arguments,
                                     launcherPath, TOLVANE_MAINTENANCE_PROGRAM);
    if (report)
      *report = result;
    return "";
  } catch (const std::exception& error) {
    return error.what();
  }
}

TEST(AccountWorkerTest, TheArgumentVectorReachesAProvenPrivateCopyUnchanged) {
  test::TestHome home;
  home.handOver();
  // As the account: an ordinary user runs the copy (the tool refuses the superuser).
  const std::string drop =
      geteuid() == 0 ? "exec setpriv --reuid=65534 --regid=65534 --clear-groups " : "exec ";
  const std::vector<std::string> arguments = {"status", "--component", "base", "--test-root",
                                              home.path()};
  Json report;
  ASSERT_EQ(runWith(launcher(home, drop + "\"$@\""), arguments, &report), "");
  EXPECT_EQ(report["base"]["installed"], false);
  const std::string recorded = test::ReadFile(home / "arguments");
  const std::string worker = recorded.substr(0, recorded.find('\n'));
  EXPECT_EQ(recorded,
            worker + "\ncomponent\nstatus\n--component\nbase\n--test-root\n" + home.path() + "\n");
  // `stat` is given the copy first and its folder second: 555 lets anyone read and run the copy
  // but not write it, 711 lets others pass through the folder without listing it.
  EXPECT_EQ(test::ReadFile(home / "modes"), "555\n711\n");
  EXPECT_FALSE(fs::exists(fs::path(worker).parent_path()));
}

TEST(AccountWorkerTest, QuotesAndShellWordsAreNeverInterpreted) {
  test::TestHome home;
  const std::string plan = "{\"it's\":\"$(touch " + home / "owned" + ") `x` \\\"; rm -rf /\"}";
  // The outcome is ignored because exit 126 comes after the arguments are recorded.
  runWith(launcher(home, "exit 126"), {"clean", "--expected-plan", plan});
  const std::string recorded = test::ReadFile(home / "arguments");
  EXPECT_NE(recorded.find("\n--expected-plan\n" + plan + "\n"), std::string::npos) << recorded;
  EXPECT_FALSE(fs::exists(home / "owned"));
}

TEST(AccountWorkerTest, FailuresBecomeTheAccountsError) {
  const struct {
    const char* body;
    std::string error;
  } cases[] = {
      {"exit 126", "管理员授权已取消。"},
      {"echo 'Maintenance failed: 该账户仍运行栖桐，待该用户退出栖桐或注销后重试。' >&2; exit 1",
       "该账户仍运行栖桐，待该用户退出栖桐或注销后重试。"},
      {"echo not json", "其他账户维护工具返回无效结果。"},
      {"echo '[1]'", "其他账户维护工具返回无效结果。"},
      {"exit 127", "其他账户维护工具返回无效结果。"},
  };
  for (const auto& c : cases) {
    test::TestHome home;
    EXPECT_EQ(runWith(launcher(home, c.body), {"clean"}), c.error) << c.body;
    const std::string recorded = test::ReadFile(home / "arguments");
    // The first recorded line is the copy's path, so this shows that a failed run removes the copy
    // too.
    EXPECT_FALSE(fs::exists(recorded.substr(0, recorded.find('\n')))) << c.body;
  }
}

TEST(AccountWorkerTest, OfflineProcessFindsARunningExecutable) {
  test::TestHome home;
  const std::string executable = home / "Tolvane";
  fs::copy_file("/bin/cat", executable);
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  // The child must not keep the write end, or its `cat` would never see the end of its input and
  // `waitpid` would hang.
  posix_spawn_file_actions_addclose(&actions, input[1]);
  std::string word = executable;
  char* argv[] = {word.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(input[0]);
  // The child runs until its input closes; its executable shows once exec has happened.
  bool found = false;
  for (int tries = 0; tries < 1000 && !found; ++tries)
    found = OfflineProcess(executable);
  EXPECT_TRUE(found);
  EXPECT_FALSE(OfflineProcess(home / "Other"));
  // Closing the last write end makes `cat` exit, and `waitpid` reaps it, so the final lookup runs
  // with no such process left.
  close(input[1]);
  waitpid(child, nullptr, 0);
  EXPECT_FALSE(OfflineProcess(executable));
}

}  // namespace
}  // namespace tolvane::maintenance
