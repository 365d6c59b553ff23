/*
 * Runs a test of the installed product inside a throwaway desktop session and drives logins and
 * logouts there. Outside a session, the running test binary is carried into a fresh home and
 * started again with a filter for the current test; an environment variable tells the inner run
 * that it is inside. There, SetUp prepares the runtime folder and window manager, login() starts
 * IBus, and logout() ends it together with the installed programs. The helpers find those programs
 * through /proc, so they also see processes that the test did not start itself.
 */
#include "login_session_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/main_loop.h"
#include "platform/service_keeper.h"
#include "tests/support/home_folders.h"
#include "tests/support/temporary_folder.h"

extern char** environ;

namespace tolvane::maintenance::test {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Its presence decides, not its value: rerunInsideSession and SetUp only ask whether it is set.
constexpr const char* kInsideVariable = "TOLVANE_LOGIN_SESSION";
// Prints the user's "environment.d" settings as NAME=value lines, which login() adds to the
// daemon's environment.
constexpr const char* kGenerator =
    "/usr/lib/systemd/user-environment-generators/30-systemd-environment-d-generator";
constexpr const char* kCarriedVariable = "TOLVANE_LOGIN_CARRIED";
constexpr uid_t kNobody = 65534;

std::string carriedFolder(const std::string& home) {
  return home + "/carried";
}

// Hard links where the file system allows them (a copy of hundreds of megabytes otherwise).
void carry(const std::string& path, const std::string& folder) {
  fs::create_directories(folder);
  // The errors of the link attempt are hidden because failing is expected across file systems; the
  // plain copy then has to succeed. A failed ASSERT leaves only this function, not the test that
  // called it.
  if (std::system(("cp -al '" + path + "' '" + folder + "/' 2>/dev/null").c_str()) != 0) {
    ASSERT_EQ(std::system(("cp -a '" + path + "' '" + folder + "/'").c_str()), 0) << path;
  }
}

}  // namespace

std::string Home() {
  return std::getenv("HOME");
}
// Keeps only the last part of the path: "/build/out/Base.app" becomes "Base.app" in the carried
// folder. Two carried items must therefore not share a name. Without the variable the path comes
// back unchanged.
std::string Carried(const std::string& path) {
  const char* folder = std::getenv(kCarriedVariable);
  return folder != nullptr ? std::string(folder) + "/" + fs::path(path).filename().string() : path;
}
std::string InstalledProgram() {
  return Home() + ("/" + test_support::HomeRelative().program);
}
std::string InstalledExecutable() {
  return InstalledProgram() + "/Contents/MacOS/Tolvane";
}

// A final newline adds no empty entry: "a\nb\n" and "a\nb" both give two lines, and an empty text
// gives none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    result.push_back(line);
  return result;
}

std::vector<std::string> CurrentEnvironment() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry)
    entries.emplace_back(*entry);
  return entries;
}

pid_t Spawn(std::vector<std::string> words, const std::vector<std::string>& environment,
            const std::string& log) {
  std::vector<char*> argv, envp;
  // A copy, since the spawn call wants writable character pointers. The strings must not be
  // changed or moved once their pointers are collected.
  std::vector<std::string> entries = environment;
  for (auto& word : words)
    argv.push_back(word.data());
  for (auto& entry : entries)
    envp.push_back(entry.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Order matters: descriptor 1 is opened on the log first, then 2 is made a duplicate of it.
  // Appending keeps the output of an earlier login in the same file.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t child = -1;
  posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

void Stop(pid_t& child) {
  // kill() takes 0 as the caller's process group and -1 as every process it may signal, so neither
  // may get through.
  if (child <= 0)
    return;
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  // Makes a second Stop do nothing, so TearDown can follow a logout() made by the test, and a
  // reused process number is never signalled.
  child = -1;
}

std::vector<int> RunningPrograms() {
  std::vector<int> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    std::error_code error;
    // Only all-digit names in /proc are processes. One may end during the walk, or its link may be
    // unreadable; the error code turns that into a skipped entry instead of an exception.
    if (name.find_first_not_of("0123456789") == std::string::npos &&
        fs::read_symlink(entry.path() / "exe", error) == InstalledExecutable() && !error) {
      found.push_back(std::stoi(name));
    }
  }
  return found;
}

std::vector<int> RunningServices() {
  std::vector<int> services = RunningPrograms();
  std::erase_if(services, platform::IsServiceKeeper);
  return services;
}

Json ApplyWithPackage(const std::string& package, const std::string& action,
                      const std::vector<std::string>& extra) {
  const std::string tool = package + "/Contents/Helpers/TolvaneMaintenance";
  std::vector<std::string> words = {tool, "component", action};
  if (action == "install")
    words.insert(words.end(), {"--package", package});
  words.insert(words.end(), extra.begin(), extra.end());
  // The first run only plans. Its whole output, unchanged, becomes the value of --expected-plan in
  // the second, which repeats the same words so that both runs describe the same action.
  const ToolRun plan = RunCommand(words);
  EXPECT_EQ(plan.exitCode, 0) << plan.err;
  words.insert(words.end(), {"--apply", "--expected-plan", plan.out});
  const ToolRun applied = RunCommand(words);
  EXPECT_EQ(applied.exitCode, 0) << applied.err;
  // With exceptions off, output that is not JSON yields a discarded value instead of throwing.
  return Json::parse(applied.out, nullptr, false);
}

bool LoginSessionTest::rerunInsideSession(const std::vector<std::string>& carried, int seconds) {
  if (std::getenv(kInsideVariable) != nullptr)
    return false;
  // The session's home lies outside the build folder, as a user's does.
  const test_support::TemporaryFolder home("/tmp");
  const std::string folder = home.path().string();
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string luggage = carriedFolder(folder);
  for (const std::string& path : carried)
    carry(path, luggage);
  carry(self, luggage);
  // Only the home folder itself changes owner. The carried items may be hard links, and a change
  // of owner there would reach the original files too.
  if (geteuid() == 0) {
    EXPECT_EQ(lchown(folder.c_str(), kNobody, kNobody), 0);
  }
  // Suite and name form the filter, so the inner process runs just this test. "env -i" empties the
  // environment, which is why PATH, HOME and the two markers are all passed by hand.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // -noreset: the server's reset when the last client of a login leaves would signal
  // xvfb-run, whose shell then reports a status of its own in place of the test's.
  const ToolRun run = RunCommand(
      {"env", "-i", "PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8", "HOME=" + folder,
       std::string(kInsideVariable) + "=1", std::string(kCarriedVariable) + "=" + luggage,
       "timeout", std::to_string(seconds), "xvfb-run", "-a", "-s", "-screen 0 1280x800x24 -noreset",
       "dbus-run-session", "--", luggage + "/" + fs::path(self).filename().string(),
       std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name()});
  // RunCommand has waited for the whole session, so the temporary home can go when this function
  // returns. An exit code of 124 is timeout's own and means the time ran out.
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  return true;
}

void LoginSessionTest::SetUp() {
  if (std::getenv(kInsideVariable) == nullptr)
    return;
  // As a login makes them: a private runtime folder and a window manager.
  const std::string runtime = Home() + "/run";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  // Set before the window manager starts, because CurrentEnvironment() copies the variables as
  // they are at that moment.
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  setenv("GTK_IM_MODULE", "ibus", 1);
  windowManager_ = Spawn({"openbox", "--sm-disable"}, CurrentEnvironment(), log("openbox"));
}

void LoginSessionTest::TearDown() {
  logout();
  Stop(windowManager_);
}

std::string LoginSessionTest::log(const std::string& name) const {
  return Home() + "/" + name + ".log";
}

void LoginSessionTest::firstLogin() {
  // Must come before login(), so that IBus finds this engine list when it starts.
  ASSERT_EQ(RunCommand({"gsettings", "set", "org.freedesktop.ibus.general", "preload-engines",
                        "['xkb:us::eng']"})
                .exitCode,
            0);
  login();
}

void LoginSessionTest::login() {
  const ToolRun generated = RunCommand({kGenerator});
  ASSERT_EQ(generated.exitCode, 0) << generated.err;
  std::vector<std::string> environment = CurrentEnvironment();
  for (const std::string& line : Lines(generated.out)) {
    if (line.find('=') != std::string::npos)
      environment.push_back(line);
  }
  // The shell splits the unquoted variable into separate arguments. "exec" then replaces the
  // shell, so daemon_ is the process number of IBus itself and Stop reaches it directly.
  daemon_ =
      Spawn({"sh", "-c", "exec /usr/bin/ibus-daemon $IBUS_DAEMON_ARGS"}, environment, log("ibus"));
  // A started process is not yet a usable one: the login counts as done once "ibus engine"
  // succeeds, within 30 seconds.
  ASSERT_TRUE(platform::RunMainLoopUntil(
      [] {
        return RunCommand({"ibus", "engine"}).exitCode == 0;
      },
      30s))
      << ReadFile(log("ibus"));
}

void LoginSessionTest::logout() {
  Stop(daemon_);
  // The programs are listed again for each signal, so SIGKILL goes only to those still there 10
  // seconds after SIGTERM. With none left, the loop ends after the first round.
  for (const int signal : {SIGTERM, SIGKILL}) {
    for (const int pid : RunningPrograms())
      kill(pid, signal);
    if (platform::RunMainLoopUntil([] { return RunningPrograms().empty(); }, 10s))
      break;
  }
}

}  // namespace tolvane::maintenance::test
