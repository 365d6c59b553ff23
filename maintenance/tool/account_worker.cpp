#include "maintenance/tool/account_worker.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "maintenance/tool/installation.h"
#include "maintenance/tool/maintenance_failure.h"
#include "maintenance/tool/path_rules.h"
#include "platform/bundle.h"

extern char** environ;

namespace tolvane::maintenance {
namespace {

// pkexec's exit status when the authorisation dialog was dismissed.
constexpr int kAuthorisationDismissed = 126;
constexpr std::string_view kFailurePrefix = "Maintenance failed: ";

// A private folder holding a copy of the tool, removed with the object. The folder is ours and
// 0711, so nobody but the superuser can put anything else there; the copy is 0555 so that the
// other account can run it.
class WorkerCopy {
 public:
  WorkerCopy(const std::string& tool, const std::string& digest) {
    // A fixed shared place: the caller's own TMPDIR may be closed to the other account.
    std::string pattern = "/tmp/tolvane-maint.XXXXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
      Fail(std::strerror(errno));
    folder_ = pattern;
    path_ = Join(folder_, "worker");
    std::error_code error;
    std::filesystem::copy_file(tool, path_, error);
    if (error)
      Fail(error.message());
    if (chmod(path_.c_str(), 0555) != 0 || chmod(folder_.c_str(), 0711) != 0)
      Fail(std::strerror(errno));
    // The file run is the file proven: a tool replaced since the digest is refused here.
    if (Digest(path_) != digest)
      Fail("维护工具在授权前已改变。");
  }
  ~WorkerCopy() {
    if (!path_.empty())
      unlink(path_.c_str());
    rmdir(folder_.c_str());
  }
  WorkerCopy(const WorkerCopy&) = delete;
  WorkerCopy& operator=(const WorkerCopy&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

struct Finished {
  int status = -1;
  std::string out;
  std::string err;
};

Finished runCapturing(const std::vector<std::string>& words) {
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0)
    Fail(std::strerror(errno));
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    Fail(std::strerror(errno));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<std::string> copy = words;
  std::vector<char*> argv;
  argv.reserve(copy.size() + 1);
  for (auto& word : copy)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  const int started = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);
  Finished finished;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&finished.out, &finished.err};
  for (int open = started == 0 ? 2 : 0; open > 0;) {
    if (poll(fds, 2, -1) < 0 && errno != EINTR)
      break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0)
        continue;
      char buffer[65536];
      const ssize_t count = read(fds[i].fd, buffer, sizeof buffer);
      if (count > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(count));
      } else if (count == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open;
      }
    }
  }
  close(out[0]);
  close(err[0]);
  if (started != 0)
    Fail(std::strerror(started));
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return finished;
}

// The worker's own refusal from its last "Maintenance failed: " line, else the whole output.
std::string workerMessage(const std::string& err) {
  const std::size_t at = err.rfind(kFailurePrefix);
  if (at == std::string::npos)
    return err.empty() ? "其他账户维护工具返回无效结果。" : err;
  std::string message = err.substr(at + kFailurePrefix.size());
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
    message.pop_back();
  return message;
}

}  // namespace

Json RunAsAccount(const Account& account, const std::vector<std::string>& arguments,
                  const std::string& launcher, const std::string& tool) {
  const std::string self = std::filesystem::canonical(tool.empty() ? platform::ExecutablePath()
                                                                   : std::filesystem::path(tool))
                               .string();
  // Proven by the running account before any rights are asked for.
  const WorkerCopy copy(self, Digest(self));
  std::vector<std::string> words = {launcher, "--user", account.name, copy.path(), "component"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  const Finished finished = runCapturing(words);
  if (finished.status == kAuthorisationDismissed)
    Fail("管理员授权已取消。");
  if (finished.status != 0)
    Fail(workerMessage(finished.err));
  Json report = Json::parse(finished.out, nullptr, false);
  if (!report.is_object())
    Fail("其他账户维护工具返回无效结果。");
  return report;
}

bool OfflineProcess(const std::string& executable) {
  DIR* folder = opendir("/proc");
  if (folder == nullptr)
    Fail("无法检查其他会话的进程。");
  bool found = false;
  while (const dirent* entry = readdir(folder)) {
    char* end = nullptr;
    const long id = std::strtol(entry->d_name, &end, 10);
    if (id > 0 && *end == '\0' &&
        platform::ExecutablePathOfProcess(static_cast<int>(id)) ==
            std::filesystem::path(executable)) {
      found = true;
      break;
    }
  }
  closedir(folder);
  return found;
}

}  // namespace tolvane::maintenance
