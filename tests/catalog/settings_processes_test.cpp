// Settings commits of separate input-method processes of one data root, on a private bus.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "catalog/profile/profile_files.h"
#include "platform_fixture.h"
#include "profile_fixture.h"
#include "settings_fixture.h"

namespace tolvane::catalog {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using testing::ReadText;
using testing::SettingsRoot;

// The peer program with its standard input and output on pipes; killed if the test leaves
// early.
class Peer {
 public:
  Peer(const std::string& bus, const std::vector<std::string>& arguments) {
    int toPeer[2];
    int fromPeer[2];
    if (::pipe(toPeer) != 0 || ::pipe(fromPeer) != 0) {
      throw std::runtime_error("pipe failed");
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(toPeer[0], STDIN_FILENO);
      ::dup2(fromPeer[1], STDOUT_FILENO);
      for (int end : {toPeer[0], toPeer[1], fromPeer[0], fromPeer[1]}) {
        ::close(end);
      }
      if (!bus.empty()) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
      }
      std::vector<char*> argv{const_cast<char*>(TOLVANE_SETTINGS_PEER)};
      for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
      }
      argv.push_back(nullptr);
      ::execv(TOLVANE_SETTINGS_PEER, argv.data());
      ::_exit(127);
    }
    ::close(toPeer[0]);
    ::close(fromPeer[1]);
    input_ = toPeer[1];
    output_ = ::fdopen(fromPeer[0], "r");
  }
  ~Peer() {
    if (input_ >= 0) {
      ::close(input_);
    }
    if (output_) {
      ::fclose(output_);
    }
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // The next line the peer prints; empty once it has ended.
  std::string readLine() {
    std::string line;
    for (int c = std::fgetc(output_); c != EOF && c != '\n'; c = std::fgetc(output_)) {
      line += static_cast<char>(c);
    }
    return line;
  }
  void writeLine(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  FILE* output_ = nullptr;
};

constexpr char kUnmanagedLines[] = "# 我的备注\n自留键\t自留值\n";

// Two processes commit different options at the same moment: both land in the file beside the
// lines and trailer keys nobody here knows, and each process hears of the other's commit and
// ends up with both values.
TEST(SettingsProcesses, ConcurrentCommitsOfTwoProcessesBothSurvive) {
  platform::testing::PrivateBus bus;
  SettingsRoot root;
  root.writeConfig(std::string(kUnmanagedLines) +
                   "# Tolvane.macOS {\"keepsake\":\"不认识的值\"}\n");
  Peer first(bus.Address(), {root.path().string(), "commit", "pageSize", "7"});
  Peer second(bus.Address(), {root.path().string(), "commit", "showCode", "false"});
  ASSERT_EQ(first.readLine(), "ready");
  ASSERT_EQ(second.readLine(), "ready");
  first.writeLine("go");
  second.writeLine("go");
  const json reports[] = {json::parse(first.readLine()), json::parse(second.readLine())};
  EXPECT_TRUE(testing::ExitedWith(first.wait(), 0));
  EXPECT_TRUE(testing::ExitedWith(second.wait(), 0));

  for (const json& report : reports) {
    SCOPED_TRACE(report.dump());
    EXPECT_TRUE(report["committed"].get<bool>());
    EXPECT_GE(report["heard"].get<int>(), 1);
    EXPECT_EQ(report["options"]["pageSize"], 7);
    EXPECT_EQ(report["options"]["showCode"], false);
  }
  platform::Error error;
  const std::optional<SettingsDocument> stored = TLReadProfile(root.config(), &error);
  ASSERT_TRUE(stored) << error.message;
  EXPECT_EQ((*stored)["pageSize"], 7);
  EXPECT_EQ((*stored)["showCode"], false);
  EXPECT_EQ((*stored)["keepsake"], "不认识的值");
  EXPECT_TRUE(ReadText(root.config()).starts_with(kUnmanagedLines));
}

// A writer killed after any step of its commit leaves readers the old settings or the new
// ones, never a mixture, and the next commit of another process keeps the whole.
TEST(SettingsProcesses, AWriterKilledMidCommitLeavesOldOrNew) {
  SettingsRoot root;
  const json change = {{"pageSize", 9}, {"ordinarySelectionKeys", "a s d f g h j k l ;"}};
  for (const char* step : {"journal", "config.txt", "自定义选重键.txt", "done"}) {
    SCOPED_TRACE(step);
    root.writeConfig(kUnmanagedLines);
    fs::remove(root.path() / "自定义选重键.txt");
    // One commit writes both files of the group.
    Peer writer("", {root.path().string(), "die", step, "ordinarySelectionKeys",
                     change["ordinarySelectionKeys"].dump()});
    const int status = writer.wait();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    auto catalog = root.make();
    EXPECT_EQ(catalog->inputOptions()["ordinarySelectionKeys"], change["ordinarySelectionKeys"]);
    platform::Error error;
    ASSERT_TRUE(catalog->commitChanges({{"pageSize", 9}}, &error)) << error.message;
    std::optional<SettingsDocument> stored = TLReadProfile(root.config(), &error);
    ASSERT_TRUE(stored) << error.message;
    EXPECT_EQ((*stored)["ordinarySelectionKeys"], change["ordinarySelectionKeys"]);
    EXPECT_EQ((*stored)["pageSize"], 9);
    EXPECT_FALSE(fs::exists(root.path() / ".profile-pending.json"));
    EXPECT_TRUE(ReadText(root.config()).starts_with(kUnmanagedLines));
  }
}

}  // namespace
}  // namespace tolvane::catalog
