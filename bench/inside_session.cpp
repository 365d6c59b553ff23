/*
 * Prepares the environment for a private session and runs the benchmark again inside it. The
 * variables are set in this process, where they remain after the call, and the child inherits them
 * through `environ`.
 */
#include "bench/inside_session.h"

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <vector>

#include "tests/support/temporary_folder.h"

extern char** environ;

namespace tolvane::bench {
namespace {

namespace fs = std::filesystem;

// Takes the arguments by value because `argv` needs writable pointers into strings that outlive
// the spawn. A child ended by a signal gives -1, like a failed start.
int Run(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int status = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 ||
      waitpid(pid, &status, 0) != pid)
    return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int RunInsideSession(const std::string& self, const char* insideArgument,
                     const std::vector<std::string>& more) {
  // Must live until `Run` has waited for the child, whose home and settings are inside it.
  test_support::TemporaryFolder home;
  const std::string config = (home.path() / "run/config.txt").string();
  setenv("HOME", home.path().c_str(), 1);
  setenv("TOLVANE_TEST_CONFIG", config.c_str(), 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("TOLVANE_RUN_ENGINE");
  const fs::path build = fs::weakly_canonical(fs::path(TOLVANE_BUNDLE_RESOURCES) / "../../..");
  setenv("TOLVANE_BUILD", build.c_str(), 1);
  std::vector<std::string> arguments{std::string(TOLVANE_SOURCE_DIR) + "/scripts/run", "--no-build",
                                     "--", self, insideArgument};
  arguments.insert(arguments.end(), more.begin(), more.end());
  return Run(arguments);
}

}  // namespace tolvane::bench
