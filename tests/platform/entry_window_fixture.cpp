#include "entry_window_fixture.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <utility>

#include "platform/main_loop.h"

extern char** environ;

namespace tolvane::platform::testing {

EntryWindow::EntryWindow(std::filesystem::path state, const std::string& program)
    : state_(std::move(state)) {
  std::string window = program;
  std::string path = state_.string();
  char* argv[] = {window.data(), path.data(), nullptr};
  if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv, environ) != 0)
    pid_ = -1;
}

EntryWindow::EntryWindow(std::filesystem::path state, pid_t pid)
    : state_(std::move(state)), pid_(pid) {}

EntryWindow::~EntryWindow() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

std::map<std::string, std::string> EntryWindow::fields() const {
  std::map<std::string, std::string> fields;
  std::ifstream in(state_);
  for (std::string line; std::getline(in, line);) {
    const auto tab = line.find('\t');
    if (tab != std::string::npos)
      fields[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return fields;
}

::testing::AssertionResult EntryWindow::reaches(const std::map<std::string, std::string>& want,
                                                std::chrono::milliseconds timeout) {
  std::map<std::string, std::string> seen;
  const bool held = RunMainLoopUntil(
      [&] {
        seen = fields();
        for (const auto& [key, value] : want)
          if (seen[key] != value)
            return false;
        return true;
      },
      timeout);
  if (held)
    return ::testing::AssertionSuccess();
  std::ostringstream text;
  for (const auto& [key, value] : seen)
    text << key << "=" << value << " ";
  return ::testing::AssertionFailure() << "window state: " << text.str();
}

}  // namespace tolvane::platform::testing
