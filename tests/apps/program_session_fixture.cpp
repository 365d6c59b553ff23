/*
 * Starts child programs with an edited environment and collects their exit status and output
 * through temporary files; the xdotool helpers, the session launch and the entry window's typing
 * all rest on that one call. RerunInsideSession is the gate at the top of a test: without
 * TOLVANE_RUN_INSIDE it runs the same test in a child and returns true, so the caller must stop
 * there; with it, it returns false and the test body goes on.
 */
#include "program_session_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <regex>
#include <sstream>

#include "platform/main_loop.h"
#include "platform_fixture.h"

extern char** environ;

namespace tolvane::app::testing {

namespace fs = std::filesystem;
using platform::testing::ReadText;
using platform::testing::TempDir;

Outcome RunProgram(const std::vector<std::string>& arguments, const Environment& changes) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const auto equals = text.find('=');
    if (equals != std::string::npos)
      variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  // An empty string still sets the variable, so the child sees "NAME="; only a missing value
  // removes it.
  for (const auto& [name, value] : changes) {
    if (value)
      variables[name] = *value;
    else
      variables.erase(name);
  }
  std::vector<std::string> texts;
  for (const auto& [name, value] : variables)
    texts.push_back(name + "=" + value);
  // These hold bare pointers into `texts` and `copies`, so both string vectors must be complete
  // before the first pointer is taken and stay untouched until the spawn.
  std::vector<char*> envp, argv;
  for (auto& text : texts)
    envp.push_back(text.data());
  envp.push_back(nullptr);
  std::vector<std::string> copies = arguments;
  for (auto& argument : copies)
    argv.push_back(argument.data());
  argv.push_back(nullptr);

  TempDir output;
  const std::string out = (output.path() / "out").string(), err = (output.path() / "err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Files, not pipes: the child can write more than a pipe holds while this process sits in
  // waitpid and reads nothing.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Outcome outcome;
  pid_t pid = 0;
  // When the spawn fails, the status keeps its initial -1, the same value as for a child ended by
  // a signal.
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  outcome.out = ReadText(out);
  outcome.err = ReadText(err);
  return outcome;
}

Outcome Xdotool(const std::vector<std::string>& arguments, int seconds) {
  std::vector<std::string> command{"timeout", std::to_string(seconds), "xdotool"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunProgram(command);
}

void PressKeys(const std::vector<std::string>& names) {
  std::vector<std::string> arguments{"key", "--delay", "40"};
  arguments.insert(arguments.end(), names.begin(), names.end());
  // A failed assertion leaves only this function; the test that called it runs on unless it checks
  // for the failure.
  ASSERT_EQ(Xdotool(arguments).status, 0);
}

bool InsideSession() {
  return std::getenv("TOLVANE_RUN_INSIDE") != nullptr;
}

Outcome RunInsideSession(const fs::path& temp, const std::vector<std::string>& arguments,
                         const Environment& changes) {
  const std::string script = std::string(TOLVANE_SOURCE_DIR) + "/scripts/run";
  Environment environment{{"TOLVANE_BUILD", TOLVANE_E2E_BUILD_DIR},
                          {"TOLVANE_RUN_ENGINE", std::nullopt},
                          {"TOLVANE_TEST_CONFIG", (temp / "run/config.txt").string()},
                          {"HOME", temp.string()},
                          {"DISPLAY", std::nullopt},
                          {"WAYLAND_DISPLAY", std::nullopt}};
  // Applied last, so a caller's change wins over the defaults above.
  for (const auto& [name, value] : changes)
    environment[name] = value;
  // The link is resolved here because /proc/self/exe would name a different program in the process
  // that opens it later.
  std::vector<std::string> command{script, "--no-build", "--",
                                   fs::read_symlink("/proc/self/exe").string()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunProgram(command, environment);
}

bool RerunInsideSession(const fs::path& temp, const Environment& changes) {
  if (InsideSession())
    return false;
  // Null when no test is running, so this must be called from within one. The filter becomes, for
  // example, "--gtest_filter=ProgramE2E.EnglishModeComposesDeadKeys".
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter =
      std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  const Outcome outcome = RunInsideSession(temp, {filter}, changes);
  EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  return true;
}

// A search that meets a window being unmapped fails with an X error, so it is asked again.
::testing::AssertionResult ActivateWindow(const std::string& title) {
  // Each attempt makes up to two xdotool calls of at most 30 s, so ten attempts can take 600 s at
  // worst.
  for (int attempt = 0; attempt < 10; ++attempt) {
    const Outcome found = Xdotool({"search", "--sync", "--onlyvisible", "--name", title});
    const std::string window = found.out.substr(0, found.out.find('\n'));
    if (found.status == 0 && Xdotool({"windowactivate", "--sync", window}).status == 0)
      return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no window " << title;
}

std::string SelectedSchema(const fs::path& root) {
  static const std::regex schema(R"re("schema"\s*:\s*"([^"]*)")re");
  std::smatch match;
  const std::string text = ReadText(root / "selection.json");
  return std::regex_search(text, match, schema) ? match[1].str() : std::string();
}

std::string SelectedSchema() {
  // TOLVANE_TEST_CONFIG must be set: with "/tmp/t/run/config.txt" the file read is
  // "/tmp/t/run/selection.json".
  return SelectedSchema(fs::path(std::getenv("TOLVANE_TEST_CONFIG")).parent_path());
}

EntryWindow::EntryWindow(fs::path state) : EntryWindow(std::move(state), TOLVANE_E2E_WINDOW) {}

EntryWindow::EntryWindow(fs::path state, const std::string& program)
    : platform::testing::EntryWindow(std::move(state), program) {}

std::string EntryWindow::commit(const std::string& code, const std::string& before) {
  EXPECT_EQ(Xdotool({"type", "--delay", "40", code}).status, 0);
  std::map<std::string, std::string> seen;
  // Ends in one of two states: the whole code stands as preedit and still needs Space, or the code
  // has committed by itself. Pressing Space in the second state would type a stray blank.
  platform::RunMainLoopUntil(
      [&] {
        seen = fields();
        return seen["preedit"] == code || (seen["preedit"].empty() && seen["first"] != before);
      },
      std::chrono::seconds(15));
  if (seen["preedit"] == code)
    PressKeys({"space"});
  platform::RunMainLoopUntil(
      [&] {
        seen = fields();
        return seen["preedit"].empty() && seen["first"] != before;
      },
      std::chrono::seconds(15));
  // With `before` "ab" and the entry now "abcd" this gives "cd"; it is empty when nothing was
  // added or the old text is no longer the beginning.
  return seen["first"].starts_with(before) ? seen["first"].substr(before.size()) : "";
}

}  // namespace tolvane::app::testing
