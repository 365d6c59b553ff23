// A real install by an ordinary account, as a user runs it: the assembled base package is
// installed with its own maintenance tool into a home folder outside the build folder, inside a
// desktop session of its own (X server, window manager, message bus) whose IBus is started the
// way a systemd user session starts it at login: with the environment of "environment.d". The
// installed program then types a table code into a GTK window; after IBus has ended and started
// again, as at the next login, IBus's panel selects it again, IBus starts the installed program
// from its component, and it types again. The "tolvane" URL scheme is the desktop's until the
// uninstall takes it away.
//
// Run outside such a session, each test starts itself again inside one, as the account "nobody"
// when the tests run as the superuser (the tool refuses the superuser).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "maintenance/tool/url_scheme_handler.h"
#include "maintenance_fixture.h"
#include "platform/main_loop.h"

extern char** environ;

namespace tolvane::maintenance::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kInsideVariable = "TOLVANE_LOGIN_SESSION";
constexpr const char* kEngine = "org.tolvane.inputmethod.Tolvane.Hans";
constexpr const char* kGenerator =
    "/usr/lib/systemd/user-environment-generators/30-systemd-environment-d-generator";
const std::string kPackage = std::string(TOLVANE_PACKAGES) + "/栖桐输入法安装.app";

std::string home() {
  return std::getenv("HOME");
}
std::string program() {
  return home() + "/Library/Input Methods/Tolvane.app";
}
std::string executable() {
  return program() + "/Contents/MacOS/Tolvane";
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    result.push_back(line);
  return result;
}

// The processes running the installed program.
std::vector<int> engines() {
  std::vector<int> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    std::error_code error;
    if (name.find_first_not_of("0123456789") == std::string::npos &&
        fs::read_symlink(entry.path() / "exe", error) == executable() && !error) {
      found.push_back(std::stoi(name));
    }
  }
  return found;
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

pid_t spawn(std::vector<std::string> words, const std::vector<std::string>& environment,
            const std::string& log) {
  std::vector<char*> argv, envp;
  std::vector<std::string> entries = environment;
  for (auto& word : words)
    argv.push_back(word.data());
  for (auto& entry : entries)
    envp.push_back(entry.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t child = -1;
  posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

void stop(pid_t& child) {
  if (child <= 0)
    return;
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  child = -1;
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

std::vector<std::string> currentEnvironment() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry)
    entries.emplace_back(*entry);
  return entries;
}

// The GTK window of the platform tests: entries "first", "second" and "secret", their text,
// the preedit and the focused entry written to a state file after every change.
class EntryWindow {
 public:
  EntryWindow() {
    fs::remove(state_);  // an earlier window's state is no sign of this one
    child_ = spawn({TOLVANE_E2E_WINDOW, state_}, currentEnvironment(), home() + "/window.log");
  }
  ~EntryWindow() { stop(child_); }
  EntryWindow(const EntryWindow&) = delete;
  EntryWindow& operator=(const EntryWindow&) = delete;

  ::testing::AssertionResult reaches(const std::map<std::string, std::string>& want) {
    std::map<std::string, std::string> seen;
    const bool held = platform::RunMainLoopUntil(
        [&] {
          seen.clear();
          for (const std::string& line : lines(ReadFile(state_))) {
            const auto tab = line.find('\t');
            if (tab != std::string::npos)
              seen[line.substr(0, tab)] = line.substr(tab + 1);
          }
          for (const auto& [key, value] : want) {
            if (seen[key] != value)
              return false;
          }
          return true;
        },
        30s);
    if (held)
      return ::testing::AssertionSuccess();
    std::ostringstream text;
    for (const auto& [key, value] : seen)
      text << key << "=" << value << " ";
    return ::testing::AssertionFailure() << "window state: " << text.str();
  }

 private:
  std::string state_ = home() + "/entry-state";
  pid_t child_ = -1;
};

class RealInstallE2E : public ::testing::Test {
 protected:
  // Outside a session: this very test again inside one, in a fresh home outside the build.
  bool rerunInsideSession() {
    if (std::getenv(kInsideVariable) != nullptr)
      return false;
    std::string folder = "/tmp/tolvane-login-XXXXXX";
    EXPECT_NE(mkdtemp(folder.data()), nullptr);
    if (geteuid() == 0) {
      EXPECT_EQ(lchown(folder.c_str(), 65534, 65534), 0);
    }
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const ToolRun run = RunCommand(
        {"env", "-i", "PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8", "HOME=" + folder,
         std::string(kInsideVariable) + "=1", "timeout", "600", "xvfb-run", "-a", "-s",
         "-screen 0 1280x800x24", "dbus-run-session", "--", TOLVANE_E2E_SELF,
         std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name()});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return true;
  }

  void SetUp() override {
    if (std::getenv(kInsideVariable) == nullptr)
      return;
    // As a login makes them: a private runtime folder and a window manager.
    const std::string runtime = home() + "/run";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("GTK_IM_MODULE", "ibus", 1);
    windowManager_ = spawn({"openbox", "--sm-disable"}, currentEnvironment(), log("openbox"));
  }
  void TearDown() override {
    logout();
    stop(windowManager_);
  }

  std::string log(const std::string& name) const { return home() + "/" + name + ".log"; }

  // IBus as the systemd user manager starts it: its service's command line, in the manager's
  // environment extended by the user's "environment.d" files.
  void login() {
    const ToolRun generated = RunCommand({kGenerator});
    ASSERT_EQ(generated.exitCode, 0) << generated.err;
    std::vector<std::string> environment = currentEnvironment();
    for (const std::string& line : lines(generated.out)) {
      if (line.find('=') != std::string::npos)
        environment.push_back(line);
    }
    daemon_ = spawn({"sh", "-c", "exec /usr/bin/ibus-daemon $IBUS_DAEMON_ARGS"}, environment,
                    log("ibus"));
    ASSERT_TRUE(platform::RunMainLoopUntil(
        [] {
          return RunCommand({"ibus", "engine"}).exitCode == 0;
        },
        30s))
        << ReadFile(log("ibus"));
  }
  // The end of the session, as the user manager ends it: IBus ends, then every program of the
  // session is asked to end, and killed when it does not.
  void logout() {
    stop(daemon_);
    for (const int signal : {SIGTERM, SIGKILL}) {
      for (const int pid : engines())
        kill(pid, signal);
      if (platform::RunMainLoopUntil([] { return engines().empty(); }, 10s))
        break;
    }
  }

  // A confirmed run of the package's own tool, as the wizard makes it.
  Json apply(const std::string& action) {
    const std::string tool = kPackage + "/Contents/Helpers/TolvaneMaintenance";
    std::vector<std::string> words = {tool, "component", action};
    if (action == "install")
      words.insert(words.end(), {"--package", kPackage});
    const ToolRun plan = RunCommand(words);
    EXPECT_EQ(plan.exitCode, 0) << plan.err;
    words.insert(words.end(), {"--apply", "--expected-plan", plan.out});
    const ToolRun applied = RunCommand(words);
    EXPECT_EQ(applied.exitCode, 0) << applied.err;
    return Json::parse(applied.out, nullptr, false);
  }

  void type(const std::string& code, const std::string& committed) {
    EntryWindow window;
    ASSERT_TRUE(window.reaches({{"focus", "first"}}));
    std::vector<std::string> keys = {"xdotool", "key", "--delay", "40"};
    for (const char c : code)
      keys.emplace_back(1, c);
    keys.emplace_back("space");
    ASSERT_EQ(RunCommand(keys).exitCode, 0);
    EXPECT_TRUE(window.reaches({{"first", committed}, {"preedit", ""}}));
  }

  pid_t windowManager_ = -1;
  pid_t daemon_ = -1;
};

TEST_F(RealInstallE2E, AnInstallTypesAndStillTypesAfterIBusStartsAgainAsAtLogin) {
  if (rerunInsideSession())
    return;
  // The user's own keyboard comes first.
  ASSERT_EQ(RunCommand({"gsettings", "set", "org.freedesktop.ibus.general", "preload-engines",
                        "['xkb:us::eng']"})
                .exitCode,
            0);
  login();
  const Json report = apply("install");
  const Json& source = report["input_source"];
  EXPECT_EQ(source["registered"], true) << report.dump();
  EXPECT_EQ(source["enabled"], true) << report.dump();
  EXPECT_EQ(source["selected"], true) << report.dump();
  EXPECT_EQ(source["needs_settings"], false) << report.dump();
  EXPECT_EQ(RunCommand({"ibus", "engine"}).out, std::string(kEngine) + "\n");
  for (const std::string file :
       {"/.local/share/tolvane/ibus-component/org.tolvane.inputmethod.Tolvane.xml",
        "/.config/environment.d/60-tolvane-ibus.conf"}) {
    EXPECT_TRUE(freeOfTheBuild(file, ReadFile(home() + file)));
  }
  ASSERT_EQ(engines().size(), 1u);
  EXPECT_TRUE(freeOfTheBuild("the running program", whatRuns(engines().front())));
  const std::string first = onlyCandidate("aa");
  ASSERT_FALSE(first.empty());
  type("aa", first);

  logout();
  login();
  // The installed copy's own tool sees it registered and enabled in the new session.
  const ToolRun state =
      RunCommand({home() + "/Applications/栖桐输入法维护.app/Contents/Helpers/TolvaneMaintenance",
                  "--input-source-state"});
  const Json after = Json::parse(state.out, nullptr, false);
  EXPECT_EQ(after.value("registered", false), true) << state.out << state.err;
  EXPECT_EQ(after.value("enabled", false), true) << state.out;
  // IBus's panel selects the engine chosen last, and IBus starts the program from its component.
  ASSERT_TRUE(platform::RunMainLoopUntil(
      [] {
        return RunCommand({"ibus", "engine"}).out == std::string(kEngine) + "\n";
      },
      30s))
      << ReadFile(log("ibus"));
  ASSERT_TRUE(platform::RunMainLoopUntil([] { return engines().size() == 1; }, 30s));
  const int started = engines().front();
  EXPECT_EQ(parentOf(started), daemon_) << "not started by IBus";
  EXPECT_TRUE(freeOfTheBuild("the program IBus started", whatRuns(started)));
  const std::string next = onlyCandidate("ab");
  ASSERT_FALSE(next.empty());
  type("ab", next);
}

TEST_F(RealInstallE2E, TheURLSchemeIsTheDesktopsUntilTheUninstall) {
  if (rerunInsideSession())
    return;
  login();
  ASSERT_EQ(apply("install").value("applied", false), true);
  const std::string entry = home() + "/.local/share/applications/" + kUrlHandlerEntry;
  EXPECT_TRUE(freeOfTheBuild("the desktop entry", ReadFile(entry)));
  EXPECT_EQ(RunCommand({"xdg-mime", "query", "default", kUrlSchemeType}).out,
            std::string(kUrlHandlerEntry) + "\n");

  // Opened through GIO, as desktops open URLs, it reaches the running service, which shows
  // its settings window.
  ASSERT_EQ(engines().size(), 1u);
  const int service = engines().front();
  EXPECT_EQ(RunCommand({"timeout", "60", "gio", "open", "tolvane://settings/"}).exitCode, 0);
  const ToolRun window = RunCommand({"timeout", "60", "xdotool", "search", "--sync",
                                     "--onlyvisible", "--name", "栖桐输入法设置"});
  ASSERT_EQ(window.exitCode, 0) << "no settings window; the service "
                                << (kill(service, 0) == 0 ? "runs" : "has ended");
  const ToolRun owner = RunCommand({"xdotool", "getwindowpid", lines(window.out).front()});
  EXPECT_EQ(owner.out, std::to_string(service) + "\n");
  RunCommand({"xdotool", "windowactivate", "--sync", lines(window.out).front(), "key", "alt+F4"});

  ASSERT_EQ(apply("uninstall").value("applied", false), true);
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_EQ(RunCommand({"xdg-mime", "query", "default", kUrlSchemeType}).out, "");
  EXPECT_FALSE(fs::exists(home() + "/.config/environment.d/60-tolvane-ibus.conf"));
}

}  // namespace
}  // namespace tolvane::maintenance::test
