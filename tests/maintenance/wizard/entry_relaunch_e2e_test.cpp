// The maintenance entry as the desktop starts it, on a private X server: it copies itself into
// the temporary folder and runs the wizard from there (so that the tool may replace the entry
// meanwhile); each copy removes its own folder, and nothing else, when "退出安装与维护" (Control+Q,
// or the window's menu bar) ends it. A relaunch that cannot make its copy shows the error and ends
// with 1.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "maintenance/tool/transaction.h"
#include "maintenance_fixture.h"
#include "platform/main_loop.h"
#include "tests/frontend/notice/display_fixture.h"
#include "tests/support/home_folders.h"

extern char** environ;

namespace tolvane::maintenance::wizard::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Starts `words` as the ordinary account of the tests, with extra environment entries.
pid_t spawnAsUser(std::vector<std::string> words, const std::vector<std::string>& environment) {
  if (geteuid() == 0)
    words.insert(words.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry)
    entries.emplace_back(*entry);
  entries.insert(entries.end(), environment.begin(), environment.end());
  std::vector<char*> argv, envp;
  for (auto& word : words)
    argv.push_back(word.data());
  for (auto& entry : entries)
    envp.push_back(entry.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  pid_t child = -1;
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
    return -1;
  return child;
}

// The exit status of `child` once it has ended within `limit`; -1 otherwise.
int exitStatus(pid_t child, std::chrono::milliseconds limit) {
  int status = 0;
  const bool ended =
      platform::RunMainLoopUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, limit);
  return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int xdotool(const std::string& arguments) {
  return WEXITSTATUS(std::system(("timeout 30 xdotool " + arguments + " >/dev/null").c_str()));
}

// Processes whose executable lies below `folder`.
std::set<int> runningBelow(const fs::path& folder) {
  std::set<int> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::error_code error;
    const fs::path executable = fs::read_symlink(entry.path() / "exe", error);
    if (!error && executable.string().starts_with(folder.string() + "/"))
      found.insert(std::stoi(name));
  }
  return found;
}

std::set<std::string> children(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename());
  return names;
}

// What xdotool prints, one line per entry.
std::vector<std::string> xdotoolLines(const std::string& arguments) {
  std::vector<std::string> lines;
  FILE* out = popen(("timeout 30 xdotool " + arguments + " 2>/dev/null").c_str(), "r");
  if (out == nullptr)
    return lines;
  for (char line[256]; fgets(line, sizeof line, out) != nullptr;) {
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
      text.pop_back();
    lines.push_back(text);
  }
  pclose(out);
  return lines;
}

// The first visible window of `pid`; its id, or empty.
std::string windowOf(int pid) {
  const auto windows = xdotoolLines("search --sync --onlyvisible --pid " + std::to_string(pid));
  return windows.empty() ? std::string() : windows.front();
}

// Chooses the only item of the window's only menu with the pointer: the menu bar's first title,
// then the middle of the menu that opens.
void chooseFromMenuBar(int pid, const std::string& window) {
  ASSERT_EQ(xdotool("mousemove --window " + window + " 40 10 click 1"), 0);
  std::string menu;
  ASSERT_TRUE(platform::RunMainLoopUntil(
      [&] {
        for (const auto& id : xdotoolLines("search --onlyvisible --pid " + std::to_string(pid)))
          menu = id != window ? id : menu;
        return !menu.empty();
      },
      10s));
  std::map<std::string, int> shape;
  for (const auto& line : xdotoolLines("getwindowgeometry --shell " + menu)) {
    const auto equals = line.find('=');
    if (equals != std::string::npos && line.substr(0, equals) != "WINDOW")
      shape[line.substr(0, equals)] = std::stoi(line.substr(equals + 1));
  }
  const int x = shape["X"] + shape["WIDTH"] / 2, y = shape["Y"] + shape["HEIGHT"] / 2;
  ASSERT_EQ(xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y)), 0);
  ASSERT_EQ(xdotool("click 1"), 0);
}

class EntryRelaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(temporary_);
    const std::string contents = entry_ + "/Contents";
    fs::create_directories(contents + "/MacOS");
    fs::create_directories(contents + "/Helpers");
    WritePlist({{"CFBundleIdentifier", "org.tolvane.maintenance.base"},
                {"CFBundleExecutable", "TolvaneInstaller"},
                {"CFBundleShortVersionString", "1.0"},
                {"TLComponent", "base"}},
               contents + "/Info.plist");
    fs::copy_file(TOLVANE_INSTALLER_PROGRAM, contents + "/MacOS/TolvaneInstaller");
    fs::copy_file(TOLVANE_MAINTENANCE_PROGRAM, contents + "/Helpers/TolvaneMaintenance");
    home_.handOver();
  }
  void TearDown() override {
    for (const int pid : runningBelow(temporary_))
      kill(pid, SIGKILL);
  }

  pid_t startEntry() {
    return spawnAsUser({entry_ + "/Contents/MacOS/TolvaneInstaller"},
                       {"TMPDIR=" + temporary_, "HOME=" + home_.path(), "NO_AT_BRIDGE=1"});
  }

  frontend::testing::PrivateDisplay display_;
  maintenance::test::TestHome home_;
  const std::string temporary_ = home_ / "tmp";
  const std::string entry_ =
      home_ / (test_support::HomeRelative().programs + "/栖桐输入法维护.app");
};

TEST_F(EntryRelaunchTest, EachStartRunsFromItsOwnCopyWhichQuittingRemoves) {
  // Each start ends as soon as its copy runs.
  ASSERT_EQ(exitStatus(startEntry(), 30s), 0);
  ASSERT_EQ(exitStatus(startEntry(), 30s), 0);
  std::set<int> copies;
  ASSERT_TRUE(platform::RunMainLoopUntil(
      [&] { return (copies = runningBelow(temporary_)).size() == 2; }, 30s))
      << copies.size();
  const std::set<std::string> folders = children(temporary_);
  ASSERT_EQ(folders.size(), 2u);
  for (const std::string& folder : folders) {
    EXPECT_TRUE(folder.starts_with("tolvane-ui-")) << folder;
    EXPECT_EQ(fs::status(temporary_ + "/" + folder).permissions() & fs::perms::all,
              fs::perms::owner_all)
        << folder;
    EXPECT_TRUE(fs::exists(temporary_ + "/" + folder +
                           "/栖桐输入法维护.app/Contents/Helpers/TolvaneMaintenance"));
  }
  // The entry itself may go while its copies run: that is what the copy is for.
  fs::remove_all(entry_);

  // "退出安装与维护" ends the first copy from the keyboard, the second from the menu bar.
  std::size_t left = copies.size();
  for (const int pid : copies) {
    const fs::path executable = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe");
    const fs::path folder = executable.parent_path().parent_path().parent_path().parent_path();
    const std::string window = windowOf(pid);
    ASSERT_FALSE(window.empty()) << "no window of " << pid;
    if (left == copies.size()) {
      EXPECT_EQ(xdotool("windowfocus --sync " + window + " key ctrl+q"), 0);
    } else {
      chooseFromMenuBar(pid, window);
    }
    ASSERT_TRUE(platform::RunMainLoopUntil(
        [&] { return runningBelow(temporary_).size() == left - 1; }, 30s))
        << "the quit item did not end " << pid;
    --left;
    ASSERT_TRUE(platform::RunMainLoopUntil([&] { return !fs::exists(folder); }, 10s)) << folder;
    EXPECT_EQ(children(temporary_).size(), left) << "another copy's folder went too";
  }
}

TEST_F(EntryRelaunchTest, ACopyThatCannotBeMadeIsReportedAndNothingRuns) {
  // A temporary folder the account may read but not write.
  chmod(temporary_.c_str(), 0500);
  const pid_t entry = startEntry();
  // The alert of the failed relaunch, answered from the keyboard.
  const std::string alert = windowOf(entry);
  ASSERT_FALSE(alert.empty());
  EXPECT_EQ(xdotool("windowfocus --sync " + alert + " key Return"), 0);
  EXPECT_EQ(exitStatus(entry, 30s), 1);
  chmod(temporary_.c_str(), 0700);
  EXPECT_TRUE(children(temporary_).empty());
  EXPECT_TRUE(runningBelow(temporary_).empty());
}

}  // namespace
}  // namespace tolvane::maintenance::wizard::test
