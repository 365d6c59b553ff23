/*
 * Runs TLStopInput against real child processes and faked input sources. A test puts a program
 * folder of a chosen version in place, spawns an instance from it, then calls stop() and compares
 * the returned text, the processes still running and the calls the fake sources recorded. The
 * children and the tool meet on one private bus, whose address is in the environment before any
 * child is spawned. install() has to come before start(), since start() executes the binary that
 * install() copied.
 */
#include "maintenance/tool/stop_input.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "input_source_fixture.h"
#include "maintenance/tool/installation.h"
#include "maintenance_fixture.h"
#include "platform/main_loop.h"
#include "platform_fixture.h"
#include "tests/support/home_folders.h"

extern char** environ;

namespace tolvane::maintenance {
namespace {

namespace fs = std::filesystem;
constexpr const char* kEnglish = "xkb:us::eng";

class StopInputTest : public ::testing::Test {
 protected:
  StopInputTest() {
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
    test::WriteFile(configuration, "");
    // The tool's tick is 0.1 s; here it lets the bus and the children move on for 10 ms.
    sources.onTick = [] {
      // The condition never holds, so each tick runs the loop for the full 10 ms and then gives
      // control back to the tool's waiting code.
      platform::RunMainLoopUntil([] { return false; }, std::chrono::milliseconds(10));
    };
  }
  ~StopInputTest() override {
    // SIGKILL also ends a child that ignores a polite request. A child that has already ended
    // stays a zombie until waitpid, so its number cannot belong to another process yet and the
    // signal does no harm.
    for (const pid_t child : children) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
  }

  void install(const std::string& version) {
    fs::remove_all(program);
    test::MakeProgram(program, version);
    // copy_file throws when its target exists, so the executable has to go before the peer program
    // can take its name. The rest of the folder, the version included, stays as MakeProgram wrote
    // it.
    fs::remove(program + "/Contents/MacOS/Tolvane");
    fs::copy_file(TOLVANE_INSTANCE_PEER, program + "/Contents/MacOS/Tolvane");
  }
  // Starts an instance and returns once its port is open; `termination` as the stand-in takes.
  pid_t start(bool idle, bool draft, const char* termination = "obey") {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe. The parent closes its own
    // copy after spawning; with that copy open, a child that died before writing would leave the
    // read below waiting forever instead of getting end of file.
    posix_spawn_file_actions_adddup2(&actions, ready[1], 1);
    posix_spawn_file_actions_addclose(&actions, ready[0]);
    std::string words[] = {program + "/Contents/MacOS/Tolvane", configuration, idle ? "1" : "0",
                           draft ? "1" : "0", termination};
    char* argv[] = {words[0].data(), words[1].data(), words[2].data(),
                    words[3].data(), words[4].data(), nullptr};
    pid_t child = 0;
    EXPECT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(ready[1]);
    children.push_back(child);
    char line[8] = {};
    EXPECT_EQ(read(ready[0], line, 6), 6);  // "ready\n"
    close(ready[0]);
    return child;
  }
  std::string stop(bool disable, bool force = false) {
    heard.clear();
    // Return value and exception are folded into one string, so a test compares either with a
    // single expectation; the "error: " prefix keeps a refusal apart from the identifier or empty
    // text of a successful stop.
    try {
      return TLStopInput(sources, program, configuration, {disable, force, bus.Address()},
                         [&](const std::string& identifier) { heard.push_back(identifier); });
    } catch (const std::exception& error) {
      return std::string("error: ") + error.what();
    }
  }

  platform::testing::PrivateBus bus;
  test::TestHome home;
  // Members are initialised in the order of their declaration: both paths are built from `home`,
  // which therefore has to stand above them.
  const std::string program = home / test_support::HomeRelative().program;
  const std::string configuration = home / "Data/config.txt";
  test::FakeInputSources sources;
  std::vector<pid_t> children;
  std::vector<std::string> heard;
};

TEST_F(StopInputTest, InstancesAreAskedByTheirProgramsVersion) {
  // The version decides which flags count. With 0.99.189 the stop succeeds although both are
  // false; 0.99.190 needs `idle` but not `draft`; 0.99.191 needs both, so the same pair true/false
  // passes for 0.99.190 and is refused for 0.99.191.
  const struct {
    const char* version;
    bool idle, draft;
    std::string outcome;
  } cases[] = {
      {"0.99.189", false, false, ""},
      {"0.99.190", true, false, ""},
      {"0.99.191", true, true, ""},
      {"0.99.191", true, false,
       "error: 设置草稿尚未保存。请结束当前设置弹窗或保存操作，再重试维护。"},
      {"0.99.190", false, true, "error: 栖桐仍在组字，请完成或取消当前输入，再重试。"},
  };
  for (const auto& c : cases) {
    install(c.version);
    sources.installProduct(true, kEnglish);
    const pid_t instance = start(c.idle, c.draft);
    EXPECT_EQ(Running(program), std::vector<int>{instance}) << c.version;
    EXPECT_EQ(stop(false), c.outcome) << c.version;
    // A refusal leaves the instance running; a stop ends it.
    EXPECT_EQ(Running(program).empty(), c.outcome.empty()) << c.version;
    // After a refusal the instance still runs and would be counted in the next round. Once reaped,
    // its number may be reused, so it also leaves `children` and the destructor does not signal it
    // again.
    kill(instance, SIGKILL);
    waitpid(instance, nullptr, 0);
    std::erase(children, instance);
  }
}

TEST_F(StopInputTest, TheProductIsSwitchedAwayFromAndDisabledOnlyForARemoval) {
  for (const bool disable : {false, true}) {
    install("0.99.191");
    sources.calls.clear();
    sources.installProduct(true, kProductSource);
    // English refuses to be selected, and German is inserted at index 1, right behind the first
    // entry. The tool has to go on from one to the other: `heard` holds both attempts in order,
    // the result only the one that took effect.
    sources.refused = {kEnglish};
    sources.installed.insert(sources.installed.begin() + 1, {"xkb:de::ger", "", true});
    start(true, true);
    EXPECT_EQ(stop(disable), "xkb:de::ger");
    EXPECT_EQ(heard, (std::vector<std::string>{kEnglish, "xkb:de::ger"}));
    EXPECT_TRUE(Running(program).empty());
    // Comparing with `disable` checks both directions: a removal must make these calls, and a
    // plain stop must not make them.
    EXPECT_EQ(sources.called(std::string("disable:") + kProductSource), disable);
    EXPECT_EQ(sources.called(std::string("disable:") + std::string(kProgramIdentifier)), disable);
    EXPECT_EQ(sources.called("unregister"), disable);
  }
}

TEST_F(StopInputTest, WithOnlyTheProductEnabledTheRunIsRefused) {
  install("0.99.191");
  sources.installProduct(true, kProductSource);
  sources.installed[0].enabled = false;
  start(true, true);
  EXPECT_EQ(stop(false), "error: 请切换到另一个可用输入源，再重试。");
  EXPECT_EQ(Running(program).size(), 1u);
}

TEST_F(StopInputTest, AnInstanceIgnoringTerminationIsKilledOnlyWhenForced) {
  install("0.99.191");
  // The order of the rounds matters: the unforced stop leaves the instance alive, and the forced
  // round then finds that same instance and ends it without starting another.
  for (const bool force : {false, true}) {
    sources.installProduct(true, kEnglish);
    if (Running(program).empty())
      start(true, true, "ignore");
    EXPECT_EQ(stop(false, force),
              force ? "" : "error: 栖桐进程尚未退出。可重试、停止，或明确选择强制退出栖桐。");
    EXPECT_EQ(Running(program).empty(), force);
  }
}

TEST_F(StopInputTest, AKeptServiceIsAskedThroughItsChildAndEndsWithIt) {
  install("0.99.191");
  sources.installProduct(true, kEnglish);
  start(true, true, "kept");
  EXPECT_EQ(Running(program).size(), 2u);  // the keeper and the service it keeps
  EXPECT_EQ(stop(false), "");
  EXPECT_TRUE(Running(program).empty());
}

}  // namespace
}  // namespace tolvane::maintenance
