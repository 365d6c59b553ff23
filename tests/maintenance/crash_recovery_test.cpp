// A run stopped at any journaled step, by SIGKILL (then "recover") or by SIGUSR1, leaves exactly
// the old tree or exactly the new one.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "maintenance/tool/component_operation.h"
#include "maintenance/tool/maintenance_failure.h"
#include "maintenance/tool/transaction.h"
#include "maintenance_fixture.h"
#include "tests/support/home_folders.h"

namespace tolvane::maintenance {
namespace {

namespace fs = std::filesystem;
using test::Outcome;

using test::kState;

// Works on two homes: `home` is changed by the runs, `saved` is a copy taken once 1.0 is
// installed, so every stop starts from the same files. Operations go through test::AsUser in a
// child process, so an _exit there leaves the test itself running.
class CrashRecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services.prepareData = test::PrepareDefaultData;
    test::MakeInstaller(home / "pkg/V1.app", "base", "1.0");
    test::MakeInstaller(home / "pkg/V2.app", "base", "2.0");
    ASSERT_TRUE(apply(install("V1.app")).ok);
    // Written after the install, so that both trees hold a file of the user's which the upgrade
    // and its undoing have to keep.
    test::WriteFile(home / (test_support::HomeRelative().data + "/码表/我的/用户调整.txt"),
                    "{添加}a\t工\r\n");
    fs::copy(home.path(), saved.path(), fs::copy_options::recursive);
  }

  std::vector<std::string> install(const std::string& package) const {
    return {"install", "--package", home / ("pkg/" + package), "--test-root", home.path()};
  }
  // `before` runs inside the child, ahead of the operation, so an observer it sets ends with that
  // child.
  Outcome run(const std::vector<std::string>& arguments,
              const std::function<void()>& before = nullptr) {
    home.handOver();
    return test::AsUser([&] {
      if (before)
        before();
      return TLComponentOperation(arguments, services);
    });
  }
  Outcome apply(std::vector<std::string> arguments) {
    const Outcome plan = run(arguments);
    arguments.insert(arguments.end(), {"--apply", "--expected-plan", plan.report.dump()});
    return run(arguments);
  }
  void restore() {
    for (const auto& entry : fs::directory_iterator(home.path()))
      fs::remove_all(entry.path());
    fs::copy(saved.path(), home.path(), fs::copy_options::recursive);
  }
  // Logs, the lock file and backups are left out, so two runs that differ only there compare as
  // equal.
  std::map<std::string, std::string> tree() const {
    return test::Snapshot(home.path(),
                          {std::string(kState) + "/Logs", std::string(kState) + "/maintenance.lock",
                           test_support::HomeRelative().backups});
  }

  test::TestHome home;
  test::TestHome saved;
  MaintenanceServices services;
};

TEST_F(CrashRecoveryTest, EveryJournaledStepEndsInTheOldOrTheNewTree) {
  const auto oldTree = tree();
  // Planned once, on the old tree. restore() brings the same files back before each stop, so the
  // one plan serves every run.
  auto applying = install("V2.app");
  applying.insert(applying.end(),
                  {"--apply", "--expected-plan", run(install("V2.app")).report.dump()});
  ASSERT_TRUE(run(applying).ok);
  const auto newTree = tree();
  // If both trees were the same, the comparisons below would prove nothing.
  ASSERT_NE(newTree, oldTree);

  const auto stopAt = [&](int step, bool kill) {
    restore();
    return run(applying, [&] {
      // The count lives in the lambda's own copy and starts at 0 in each child: with step 3, two
      // writes pass and the third one acts.
      SetJournalObserver([=, writes = 0](const Json&) mutable {
        if (++writes != step)
          return;
        if (kill)
          _exit(137);       // as SIGKILL right after this write
        TLInterrupted = 1;  // as SIGUSR1
      });
    });
  };
  const std::string journal = home / (std::string(kState) + "/transaction.plist");
  int killedOld = 0, killedNew = 0;
  // The step grows until a run outlasts it: with N journal writes, step N + 1 completes and ends
  // the loop. The limit of 500 stops a run that never completes.
  for (int step = 1;; ++step) {
    SCOPED_TRACE("killed at journal write " + std::to_string(step));
    ASSERT_LT(step, 500);
    const Outcome killed = stopAt(step, true);
    if (killed.ok) {  // the run has fewer writes: it completed
      EXPECT_EQ(tree(), newTree);
      break;
    }
    ASSERT_EQ(killed.error, test::kCrashed);
    ASSERT_TRUE(run({"recover", "--apply", "--test-root", home.path()}).ok);
    EXPECT_FALSE(fs::exists(journal));
    const auto now = tree();
    EXPECT_TRUE(now == oldTree || now == newTree);
    (now == oldTree ? killedOld : killedNew) += 1;
  }
  // Both outcomes have to occur, otherwise the either-or check above could pass without the commit
  // ever being crossed.
  EXPECT_GT(killedOld, 3);
  EXPECT_GE(killedNew, 1);  // killed after the commit: recover completes it

  // No "recover" here: the stopped run has to put the old tree back and remove its journal by
  // itself.
  for (int step = 1;; ++step) {
    SCOPED_TRACE("stopped at journal write " + std::to_string(step));
    ASSERT_LT(step, 500);
    const Outcome stopped = stopAt(step, false);
    EXPECT_FALSE(fs::exists(journal));
    if (stopped.ok) {  // stopped only after the commit: the change stands
      EXPECT_GT(step, 3);
      EXPECT_EQ(tree(), newTree);
      break;
    }
    EXPECT_EQ(stopped.error, "维护已停止。");
    EXPECT_EQ(tree(), oldTree);
  }
}

}  // namespace
}  // namespace tolvane::maintenance
