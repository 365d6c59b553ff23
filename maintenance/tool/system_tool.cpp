/*
 * Starts a program directly, without a shell, and gathers what it prints. Capture does the work
 * and reports a failed start, an abnormal end and an exit status apart; Run builds on it and turns
 * everything but exit status 0 into a thrown failure. Both block until the program's output has
 * ended and it has been reaped.
 */
#include "maintenance/tool/system_tool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "maintenance/tool/maintenance_failure.h"

extern char** environ;

namespace tolvane::maintenance {
namespace {

// Ties the spawn actions to a scope, so that each return path of Capture releases them. Not
// copyable, because two copies would destroy the same actions twice.
class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
};

}  // namespace

std::optional<ToolOutput> Capture(const std::string& tool,
                                  const std::vector<std::string>& arguments, bool withErrors,
                                  int* startError) {
  int channel[2];
  // Close-on-exec keeps both pipe ends out of the started program; the copies that dup2 makes on 1
  // and 2 lose the flag and stay open there.
  if (pipe2(channel, O_CLOEXEC) != 0) {
    if (startError != nullptr)
      *startError = errno;
    return std::nullopt;
  }
  SpawnActions actions;
  posix_spawn_file_actions_adddup2(actions.get(), channel[1], 1);
  if (withErrors)
    posix_spawn_file_actions_adddup2(actions.get(), channel[1], 2);
  std::vector<std::string> words = {tool};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // The pointers refer into words, which must not change from here until the spawn.
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (auto& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  // posix_spawn does not search PATH, so the tool has to be given as a path. It returns the error
  // number instead of setting errno.
  const int started =
      posix_spawn(&child, tool.c_str(), actions.get(), nullptr, argv.data(), environ);
  // While this process held a write end, the read loop below would never see the end of the
  // output.
  close(channel[1]);
  if (started != 0) {
    close(channel[0]);
    if (startError != nullptr)
      *startError = started;
    return std::nullopt;
  }
  ToolOutput result;
  char buffer[65536];
  // Reads before waiting: a program that fills the pipe would block forever if nobody drained it.
  while (true) {
    const ssize_t count = read(channel[0], buffer, sizeof buffer);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      break;
    result.output.append(buffer, static_cast<std::size_t>(count));
  }
  close(channel[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A program ended by a signal keeps the initial -1, which Run treats as a failure.
  if (WIFEXITED(status))
    result.exitStatus = WEXITSTATUS(status);
  return result;
}

std::string Run(const std::string& tool, const std::vector<std::string>& arguments) {
  int startError = 0;
  const std::optional<ToolOutput> finished = Capture(tool, arguments, true, &startError);
  if (!finished)
    Fail(std::strerror(startError));
  if (finished->exitStatus == 0)
    return finished->output;
  try {
    Fail(finished->output);
  } catch (const std::runtime_error& error) {
    if (std::string(error.what()) == "Maintenance failed")
      Fail("System tool failed");
    throw;
  }
}

}  // namespace tolvane::maintenance
