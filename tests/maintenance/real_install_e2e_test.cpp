// A real install by an ordinary account, as a user runs it: the assembled base package is
// installed with its own maintenance tool into a home folder outside the build folder, inside a
// desktop session of its own (X server, window manager, message bus) whose IBus is started the
// way a systemd user session starts it at login: with the environment of "environment.d". The
// installed program then types a table code into a GTK window; after IBus has ended and started
// again, as at the next login, IBus's panel selects it again, IBus starts the installed program
// from its component, and it types again. The "tolvane" URL scheme is the desktop's until the
// uninstall takes it away.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "login_session_fixture.h"
#include "maintenance/tool/url_scheme_handler.h"
#include "maintenance_fixture.h"
#include "platform/main_loop.h"
#include "platform/service_keeper.h"
#include "tests/platform/entry_window_fixture.h"
#include "tests/support/home_folders.h"

namespace tolvane::maintenance::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kPackage = std::string(TOLVANE_PACKAGES) + "/栖桐输入法安装.app";

std::string home() {
  return Home();
}
std::string program() {
  return InstalledProgram();
}

// Everything a process runs from: its executable, its arguments and every mapped file.
std::string whatRuns(int pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::error_code error;
  return fs::read_symlink(proc + "/exe", error).string() + "\n" + ReadFile(proc + "/cmdline") +
         "\n" + ReadFile(proc + "/maps");
}

::testing::AssertionResult freeOfTheBuild(const std::string& what, const std::string& text) {
  for (const std::string folder : {TOLVANE_BUILD_DIR, TOLVANE_SOURCE_DIR}) {
    if (text.find(folder) != std::string::npos)
      return ::testing::AssertionFailure() << what << " refers to " << folder << ":\n" << text;
  }
  return ::testing::AssertionSuccess();
}

// The candidate of `code` in the installed 桐码单字 table when it is the code's only one.
std::string onlyCandidate(const std::string& code) {
  std::ifstream in(program() + "/Contents/Resources/Tables/桐码单字/桐码单字.txt");
  std::vector<std::string> words;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string first, word;
    if (fields >> first >> word && first == code)
      words.push_back(word);
  }
  return words.size() == 1 ? words.front() : std::string();
}

// The parent process id from "/proc/PID/stat" (its command name may hold any character).
int parentOf(int pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const auto end = stat.rfind(')');
  if (end == std::string::npos)
    return -1;
  std::istringstream fields(stat.substr(end + 1));
  std::string state;
  int parent = -1;
  fields >> state >> parent;
  return parent;
}

std::string windowState() {
  return home() + "/entry-state";
}

// The platform tests' entry window from its carried copy, its output in the home folder.
pid_t startWindow() {
  fs::remove(windowState());  // an earlier window's state is no sign of this one
  return Spawn({Carried(TOLVANE_E2E_WINDOW), windowState()}, CurrentEnvironment(),
               home() + "/window.log");
}

class EntryWindow : public platform::testing::EntryWindow {
 public:
  EntryWindow() : platform::testing::EntryWindow(windowState(), startWindow()) {}
};

class RealInstallE2E : public LoginSessionTest {
 protected:
  bool rerunInsideSession() {
    return LoginSessionTest::rerunInsideSession({kPackage, TOLVANE_E2E_WINDOW});
  }
  Json apply(const std::string& action, const std::vector<std::string>& extra = {}) {
    return ApplyWithPackage(Carried(kPackage), action, extra);
  }

  void type(const std::string& code, const std::string& committed) {
    EntryWindow window;
    ASSERT_TRUE(window.reaches({{"focus", "first"}}, 30s));
    // A window shown just after IBus started reaches the engine a moment later: the code's first
    // letter is typed until it shows composing, a letter that arrived as text taken back.
    const std::string first(1, code.front());
    bool composing = false;
    for (int attempt = 0; attempt < 10 && !composing; ++attempt) {
      ASSERT_EQ(RunCommand({"xdotool", "key", first}).exitCode, 0);
      composing = window.reaches({{"preedit", first}}, 3s);
      if (!composing)
        RunCommand({"xdotool", "key", "ctrl+a", "BackSpace"});
    }
    ASSERT_TRUE(composing) << "the engine never took the code's first letter";
    std::vector<std::string> keys = {"xdotool", "key", "--delay", "40"};
    for (const char c : code.substr(1))
      keys.emplace_back(1, c);
    keys.emplace_back("space");
    ASSERT_EQ(RunCommand(keys).exitCode, 0);
    EXPECT_TRUE(window.reaches({{"first", committed}, {"preedit", ""}}, 30s));
  }
};

TEST_F(RealInstallE2E, AnInstallTypesAndStillTypesAfterIBusStartsAgainAsAtLogin) {
  if (rerunInsideSession())
    return;
  firstLogin();
  const Json report = apply("install");
  const Json& source = report["input_source"];
  EXPECT_EQ(source["registered"], true) << report.dump();
  EXPECT_EQ(source["enabled"], true) << report.dump();
  EXPECT_EQ(source["selected"], true) << report.dump();
  EXPECT_EQ(source["needs_settings"], false) << report.dump();
  EXPECT_EQ(RunCommand({"ibus", "engine"}).out, std::string(kEngineName) + "\n");
  for (const std::string file :
       {"/.local/share/tolvane/ibus-component/org.tolvane.inputmethod.Tolvane.xml",
        "/.config/environment.d/60-tolvane-ibus.conf"}) {
    EXPECT_TRUE(freeOfTheBuild(file, ReadFile(home() + file)));
  }
  ASSERT_EQ(RunningServices().size(), 1u);
  EXPECT_TRUE(freeOfTheBuild("the running program", whatRuns(RunningServices().front())));
  const std::string first = onlyCandidate("aa");
  ASSERT_FALSE(first.empty());
  type("aa", first);

  logout();
  login();
  // The installed copy's own tool sees it registered and enabled in the new session.
  const ToolRun state =
      RunCommand({home() + ("/" + test_support::HomeRelative().programs +
                            "/栖桐输入法维护.app/Contents/Helpers/TolvaneMaintenance"),
                  "--input-source-state"});
  const Json after = Json::parse(state.out, nullptr, false);
  EXPECT_EQ(after.value("registered", false), true) << state.out << state.err;
  EXPECT_EQ(after.value("enabled", false), true) << state.out;
  // IBus's panel selects the engine chosen last, and IBus starts the program from its component.
  ASSERT_TRUE(platform::RunMainLoopUntil(
      [] {
        return RunCommand({"ibus", "engine"}).out == std::string(kEngineName) + "\n";
      },
      30s))
      << ReadFile(log("ibus"));
  ASSERT_TRUE(platform::RunMainLoopUntil([] { return RunningServices().size() == 1; }, 30s));
  const int started = RunningServices().front();
  const int keeper = parentOf(started);
  EXPECT_TRUE(platform::IsServiceKeeper(keeper) && parentOf(keeper) == daemon_)
      << "not started by IBus";
  EXPECT_TRUE(freeOfTheBuild("the program IBus started", whatRuns(started)));
  const std::string next = onlyCandidate("ab");
  ASSERT_FALSE(next.empty());
  type("ab", next);
}

TEST_F(RealInstallE2E, TheURLSchemeIsTheDesktopsUntilTheUninstall) {
  if (rerunInsideSession())
    return;
  // The uninstall switches to the account's own keyboard, which must not wait for the daemon's
  // panel to enable a default one.
  firstLogin();
  ASSERT_EQ(apply("install").value("applied", false), true);
  const std::string entry = home() + "/.local/share/applications/" + kUrlHandlerEntry;
  EXPECT_TRUE(freeOfTheBuild("the desktop entry", ReadFile(entry)));
  EXPECT_EQ(RunCommand({"xdg-mime", "query", "default", kUrlSchemeType}).out,
            std::string(kUrlHandlerEntry) + "\n");

  // Opened through GIO, as desktops open URLs, it reaches the running service, which shows
  // its settings window.
  ASSERT_EQ(RunningServices().size(), 1u);
  const int service = RunningServices().front();
  EXPECT_EQ(RunCommand({"timeout", "60", "gio", "open", "tolvane://settings/"}).exitCode, 0);
  const ToolRun window = RunCommand({"timeout", "60", "xdotool", "search", "--sync",
                                     "--onlyvisible", "--name", "栖桐输入法设置"});
  ASSERT_EQ(window.exitCode, 0) << "no settings window; the service "
                                << (kill(service, 0) == 0 ? "runs" : "has ended");
  const ToolRun owner = RunCommand({"xdotool", "getwindowpid", Lines(window.out).front()});
  EXPECT_EQ(owner.out, std::to_string(service) + "\n");
  RunCommand({"xdotool", "windowactivate", "--sync", Lines(window.out).front(), "key", "alt+F4"});

  ASSERT_EQ(apply("uninstall").value("applied", false), true);
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_EQ(RunCommand({"xdg-mime", "query", "default", kUrlSchemeType}).out, "");
  EXPECT_FALSE(fs::exists(home() + "/.config/environment.d/60-tolvane-ibus.conf"));
}

// Every item of the home that names Tolvane, by its name or in its contents, apart from what the
// test brought (the package, the logs of the session's programs).
std::vector<std::string> traces() {
  const std::string carried = fs::path(Carried(kPackage)).parent_path().string();
  std::vector<std::string> found;
  for (auto it = fs::recursive_directory_iterator(home()); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string path = it->path().string();
    if (path == carried || it->path().extension() == ".log" || path == windowState()) {
      it.disable_recursion_pending();
      continue;
    }
    std::string name = it->path().filename().string();
    std::transform(name.begin(), name.end(), name.begin(), ::tolower);
    const bool named =
        name.find("tolvane") != std::string::npos || name.find("栖桐") != std::string::npos;
    if (named || (it->is_regular_file() && !it->is_symlink() &&
                  ReadFile(path).find("org.tolvane") != std::string::npos)) {
      found.push_back(path);
    }
  }
  return found;
}

// A user's whole time with Tolvane: install, type, update, repair a damaged program, then
// uninstall with purge, after which nothing of it is left in the home.
TEST_F(RealInstallE2E, UpdateRepairAndPurgeLeaveNothingOfTolvaneInTheHome) {
  if (rerunInsideSession())
    return;
  firstLogin();
  ASSERT_EQ(apply("install").value("applied", false), true);
  const std::string first = onlyCandidate("aa");
  ASSERT_FALSE(first.empty());
  type("aa", first);

  const Json updated = apply("install");
  ASSERT_EQ(updated.value("applied", false), true) << updated.dump();
  EXPECT_EQ(updated["backups"].size(), 1u) << updated.dump();
  type("aa", first);

  ASSERT_TRUE(fs::remove(program() + "/Contents/Resources/Tables/五笔86/五笔86.txt"));
  const std::string tool = Carried(kPackage) + "/Contents/Helpers/TolvaneMaintenance";
  const Json damaged = Json::parse(RunCommand({tool, "component", "status"}).out, nullptr, false);
  EXPECT_EQ(damaged["base"].value("intact", true), false) << damaged.dump();
  ASSERT_EQ(apply("install").value("applied", false), true);
  const Json repaired = Json::parse(RunCommand({tool, "component", "status"}).out, nullptr, false);
  EXPECT_EQ(repaired["base"].value("intact", false), true) << repaired.dump();
  // Of the inference library's CPU back ends, only those this processor needs are installed.
  const Json backend = repaired.value("cpu_backend", Json::object());
  EXPECT_FALSE(backend.value("name", "").empty()) << repaired.dump();
  EXPECT_EQ(backend.value("chosen_here", false), true) << repaired.dump();
  int backends = 0;
  for (const auto& entry : fs::directory_iterator(program() + "/Contents/Frameworks"))
    backends += entry.path().filename().string().starts_with("libggml-cpu-") ? 1 : 0;
  EXPECT_LE(backends, 2);
  type("aa", first);

  const Json purged = apply("uninstall", {"--purge"});
  ASSERT_EQ(purged.value("applied", false), true) << purged.dump();
  EXPECT_EQ(traces(), std::vector<std::string>{});
  for (const std::string folder : {"/.local/lib", "/.local/state/tolvane", "/Library"})
    EXPECT_FALSE(fs::exists(home() + folder)) << folder;
}

}  // namespace
}  // namespace tolvane::maintenance::test
