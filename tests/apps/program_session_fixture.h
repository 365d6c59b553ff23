#pragma once

// The program's e2e tests reach a private desktop session through scripts/run: a test run
// outside one starts itself again inside one. Inside, it runs programs with a changed
// environment, types with xdotool into the platform tests' entry window and reads the running
// program's stored schema selection.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/platform/entry_window_fixture.h"

namespace tolvane::app::testing {

// Variables to set, or with no value to remove, for a program run.
using Environment = std::map<std::string, std::optional<std::string>>;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `arguments` with this process's environment changed by `changes`; its exit status (-1
// when it did not exit) and what it wrote.
Outcome RunProgram(const std::vector<std::string>& arguments, const Environment& changes = {});

// xdotool, bounded by `seconds` in case a --sync search never ends.
Outcome Xdotool(const std::vector<std::string>& arguments, int seconds = 30);

// Presses `names` with xdotool, 40 ms apart.
void PressKeys(const std::vector<std::string>& names);

// Whether this process runs inside the session of scripts/run.
bool InsideSession();

// Runs this program with `arguments` inside a new session, with its data and home under
// `temp` and `changes` added; its status and output.
Outcome RunInsideSession(const std::filesystem::path& temp,
                         const std::vector<std::string>& arguments,
                         const Environment& changes = {});

// Outside a session: runs the current test again inside one, with its data and home under
// `temp`, `changes` added, and expects it to pass; returns true. Inside: returns false.
bool RerunInsideSession(const std::filesystem::path& temp, const Environment& changes = {});

// Gives the keyboard to the first visible window titled `title`.
::testing::AssertionResult ActivateWindow(const std::string& title);

// The identity of the running program's stored schema selection, such as "native:桐整句": of
// the data root `root`, or of the one TOLVANE_TEST_CONFIG names.
std::string SelectedSchema(const std::filesystem::path& root);
std::string SelectedSchema();

// The platform tests' entry window, typed into code by code.
class EntryWindow : public platform::testing::EntryWindow {
 public:
  // Runs the window of the build on `state`.
  explicit EntryWindow(std::filesystem::path state);
  // The same window, run from `program` (a copy of it elsewhere).
  EntryWindow(std::filesystem::path state, const std::string& program);

  // Types `code` into the focused entry "first" and commits its first candidate (Space, unless
  // the code committed by itself); what was committed after `before`, the entry's text.
  std::string commit(const std::string& code, const std::string& before);
};

}  // namespace tolvane::app::testing
