/*
 * Starts a child process with a separate pipe for each of its two outputs, reads both, and turns
 * the bytes and the exit status into a report or an error text. The runner class does this on a
 * detached thread and posts its callbacks to the main queue, while TaskOutput takes the same path
 * through spawn, readAll and finish but blocks its caller. The reading thread and interrupt share
 * one Running, whose mutex orders reaping against signalling. Reading has to come before the final
 * wait, because a child blocked on a full pipe would not exit.
 */
#include "maintenance/wizard/tool_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/dispatch.h"

extern char** environ;

namespace tolvane::maintenance::wizard {
namespace {

// Walks from lead byte to lead byte and checks that each is followed by enough continuation bytes.
// For E4 B8 AD, E4 >> 4 is 0xE, so the length is 3, and B8 and AD both give 2 when shifted by 6.
// Empty input passes; a sequence cut off at the end fails.
bool validUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    if (length == 0 || i + length > bytes.size())
      return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) >> 6) != 0x2)
        return false;
    }
    i += length;
  }
  return true;
}

// A started child with the reading ends of its standard output and standard error.
struct Child {
  pid_t pid = -1;
  int out = -1;
  int err = -1;
  std::string error;  // the launch failure, when pid is -1
};

Child spawn(const std::vector<std::string>& words, const std::vector<std::string>& extraEnv) {
  Child child;
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    child.error = std::strerror(errno);
    return child;
  }
  if (pipe2(err, O_CLOEXEC) != 0) {
    child.error = std::strerror(errno);
    close(out[0]);
    close(out[1]);
    return child;
  }
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view item(*entry);
    bool replaced = false;
    // The prefix includes the equals sign, so an extra "A=1" replaces an inherited "A=0" but
    // leaves "AB=0" in place.
    for (const auto& extra : extraEnv)
      replaced = replaced || item.starts_with(extra.substr(0, extra.find('=') + 1));
    if (!replaced)
      env.emplace_back(item);
  }
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  // These arrays point into the strings of `words` and `env`, so neither may change from here
  // until the spawn call returns.
  std::vector<char*> argv, envp;
  for (const auto& word : words)
    argv.push_back(const_cast<char*>(word.c_str()));
  for (const auto& entry : env)
    envp.push_back(const_cast<char*>(entry.c_str()));
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The pipe ends are close-on-exec, but a duplicate made by dup2 is not, so the child keeps just
  // the copies at descriptors 1 and 2.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // An empty command is reported as ENOENT without reaching the call. posix_spawnp returns its
  // error number directly, which is why errno is not consulted below.
  const int failed = words.empty() ? ENOENT
                                   : posix_spawnp(&child.pid, argv[0], &actions, nullptr,
                                                  argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its writing ends, or reading would not reach end of file after the child
  // has exited.
  close(out[1]);
  close(err[1]);
  if (failed != 0) {
    close(out[0]);
    close(err[0]);
    child.pid = -1;
    child.error = std::strerror(failed);
    return child;
  }
  child.out = out[0];
  child.err = err[0];
  return child;
}

// An exit by signal maps to 128 plus its number, as shells do: signal 9 becomes 137, which cannot
// pass for success.
int exitCode(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The process id of a run and the lock that keeps a stop request off a reaped process.
struct Running {
  std::mutex mutex;
  pid_t pid = -1;
  int status = 0;
};

// Whether the child has ended (reaping it); the pipes may still be held by its own children.
bool ended(Running& running) {
  // Reaping and clearing the pid happen under one lock. Otherwise interrupt could signal a number
  // that the system had already given to another process.
  std::lock_guard lock(running.mutex);
  if (running.pid < 0)
    return true;
  int status = 0;
  if (waitpid(running.pid, &status, WNOHANG) != running.pid)
    return false;
  running.status = exitCode(status);
  running.pid = -1;
  return true;
}

// Reads both pipes until both end, or the child has ended and nothing more is ready, so that a
// helper the tool left running with the pipes open cannot hold the wizard. `marker` is called
// once when a line of standard error is the marker.
void readAll(const Child& child, Running& running, std::string& out, std::string& err,
             const std::function<void()>& marker) {
  pollfd fds[2] = {{child.out, POLLIN, 0}, {child.err, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  bool announced = false;
  char chunk[65536];
  int open = 2;
  while (open > 0) {
    // The 100 ms limit makes the loop return regularly to check whether the child has ended, even
    // when neither pipe delivers anything.
    const int ready = poll(fds, 2, 100);
    if (ready < 0 && errno != EINTR)
      break;
    if (ready == 0 && ended(running)) {
      // The child may have written between the timeout and its exit, so the pipes are polled once
      // more without waiting, and reading goes on while something is ready.
      if (poll(fds, 2, 0) <= 0)
        break;
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0)
        continue;
      const ssize_t count = read(fds[i].fd, chunk, sizeof chunk);
      if (count > 0) {
        sinks[i]->append(chunk, static_cast<std::size_t>(count));
      } else if (count == 0 || errno != EINTR) {
        // poll ignores an entry with a negative descriptor. The real descriptors stay in `child`
        // and are closed after the loop.
        fds[i].fd = -1;
        --open;
      }
    }
    // A marker can arrive split over two reads, so the accumulated text is searched again after
    // each round until it is found.
    if (!announced && StripRegisterMarker(err)) {
      announced = true;
      if (marker)
        marker();
    }
  }
  close(child.out);
  close(child.err);
}

// Reaps the child unless ended() already did, in which case the stored status is returned. A wait
// broken off by a signal is repeated.
int finish(Running& running) {
  std::lock_guard lock(running.mutex);
  if (running.pid >= 0) {
    int status = 0;
    while (waitpid(running.pid, &status, 0) < 0 && errno == EINTR) {
    }
    running.status = exitCode(status);
    running.pid = -1;
  }
  return running.status;
}

class ProcessToolRunner final : public ToolRunner {
 public:
  explicit ProcessToolRunner(ToolCommand command) : command_(std::move(command)) {}

  void run(const std::vector<std::string>& arguments, std::function<void()> registering,
           std::function<void(RunResult)> done) override {
    std::vector<std::string> words = command_.program;
    words.push_back("component");
    words.insert(words.end(), arguments.begin(), arguments.end());
    words.insert(words.end(), command_.trailing.begin(), command_.trailing.end());
    const Child child = spawn(words, {"TL_MAINTENANCE_PROGRESS=1"});
    if (child.pid < 0) {
      // A launch failure is posted as well, so `done` reaches the caller the same way as after a
      // real run.
      platform::AsyncMain([done, error = child.error] { done({std::nullopt, error}); });
      return;
    }
    auto state = std::make_shared<Running>();
    state->pid = child.pid;
    {
      std::lock_guard lock(mutex_);
      current_ = state;
    }
    // The thread captures the shared state and the callbacks but not `this`, so it does not depend
    // on the runner's lifetime.
    std::thread([state, child, registering, done] {
      std::string out, err;
      readAll(child, *state, out, err, [registering] { platform::AsyncMain(registering); });
      RunResult result = ReadToolOutput(out, err, finish(*state));
      platform::AsyncMain([done, result = std::move(result)] { done(result); });
    }).detach();
  }

  bool interrupt() override {
    std::shared_ptr<Running> state;
    {
      std::lock_guard lock(mutex_);
      state = current_;
    }
    if (!state)
      return false;
    std::lock_guard lock(state->mutex);
    // `current_` still refers to the last run after it has ended; the cleared pid is what makes
    // this return false then.
    return state->pid >= 0 && kill(state->pid, SIGUSR1) == 0;
  }

 private:
  ToolCommand command_;
  std::mutex mutex_;
  std::shared_ptr<Running> current_;
};

}  // namespace

// Compares whole lines, line feed included: "a\nTL_REGISTER_INPUT\nb\n" becomes "a\nb\n". A last
// line without its line feed is left for a later call.
bool StripRegisterMarker(std::string& err) {
  std::size_t at = 0;
  while (at < err.size()) {
    const std::size_t end = err.find('\n', at);
    if (end == std::string::npos)
      return false;
    if (std::string_view(err).substr(at, end + 1 - at) == kRegisterMarker) {
      err.erase(at, kRegisterMarker.size());
      return true;
    }
    at = end + 1;
  }
  return false;
}

RunResult ReadToolOutput(const std::string& out, const std::string& err, int exitStatus) {
  if (exitStatus == 0) {
    // With exceptions off, malformed text gives a discarded value, which is not an object. Such
    // output falls through to the error text even though the status was 0.
    Json report = Json::parse(out, nullptr, false);
    if (report.is_object())
      return {std::move(report), {}};
  }
  const std::string text = err + out;
  return {std::nullopt, validUtf8(text) ? text : "维护工具没有返回结果。"};
}

std::unique_ptr<ToolRunner> MakeProcessToolRunner(ToolCommand command) {
  return std::make_unique<ProcessToolRunner>(std::move(command));
}

// The text holds standard output in full, then standard error, not the order in which they were
// written. On a launch failure `*output` is left untouched.
std::string TaskOutput(const std::vector<std::string>& command, std::string* output) {
  const Child child = spawn(command, {});
  if (child.pid < 0)
    return child.error;
  Running running;
  running.pid = child.pid;
  std::string out, err;
  readAll(child, running, out, err, {});
  const int status = finish(running);
  const std::string text = out + err;
  if (output != nullptr)
    *output = text;
  if (status == 0)
    return {};
  return validUtf8(text) ? text : "系统工具执行失败。";
}

}  // namespace tolvane::maintenance::wizard
