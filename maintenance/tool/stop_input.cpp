/*
 * Brings a program's running instances to an end in an order that puts the questions before the
 * irreversible steps. TLStopInput waits for idle input, has drafts kept, moves the current source
 * away, disables the sources if asked, and only then sends signals and waits. Processes are not
 * remembered between steps: Running reads /proc afresh each time, so an instance that has ended
 * drops out by itself. Waiting is paced by the input-source system's tick.
 */
#include "maintenance/tool/stop_input.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "maintenance/tool/component_install.h"
#include "maintenance/tool/input_source.h"
#include "maintenance/tool/installation.h"
#include "maintenance/tool/maintenance_failure.h"
#include "maintenance/tool/path_rules.h"
#include "platform/bundle.h"
#include "platform/message_port.h"
#include "platform/service_keeper.h"

namespace tolvane::maintenance {
namespace {

// A program at 0.99.190 is asked only whether it is idle, one from 0.99.191 on is also asked to
// keep its draft, and an older one is asked neither.
constexpr const char* kIdleVersion = "0.99.190";
constexpr const char* kDraftVersion = "0.99.191";
constexpr auto kIdleWait = std::chrono::seconds(5);
// These limits count calls of tick(), so their real length depends on the system passed in;
// kIdleWait is measured by the clock.
constexpr int kCurrentTicks = 10;
constexpr int kTerminateTicks = 300;
constexpr int kKillTicks = 20;

// Numeric processes of /proc, each once.
std::vector<int> processIds() {
  std::vector<int> ids;
  DIR* folder = opendir("/proc");
  if (folder == nullptr)
    return ids;
  while (const dirent* entry = readdir(folder)) {
    char* end = nullptr;
    const long id = std::strtol(entry->d_name, &end, 10);
    // The end check rejects names that only begin with digits, and the sign check those without a
    // number, such as "self".
    if (id > 0 && *end == '\0')
      ids.push_back(static_cast<int>(id));
  }
  closedir(folder);
  return ids;
}

// A process that ended since it was listed has no folder to stat and counts as not ours.
bool ownedByUs(int processId) {
  struct stat info {};
  return stat(("/proc/" + std::to_string(processId)).c_str(), &info) == 0 &&
         info.st_uid == getuid();
}

void waitUntilIdle(InputSourceSystem& system, int processId, const std::string& configuration,
                   const std::string& bus) {
  const auto deadline = std::chrono::steady_clock::now() + kIdleWait;
  while (!Request(processId, configuration, kIdleRequest, bus)) {
    // The deadline is checked only after a refused request, so each instance is asked at least
    // once.
    if (std::chrono::steady_clock::now() >= deadline)
      Fail("栖桐仍在组字，请完成或取消当前输入，再重试。");
    system.tick();
  }
}

// Selects the first other enabled keyboard source that becomes current; its identifier.
std::string switchAway(InputSourceSystem& system,
                       const std::function<void(const std::string&)>& selectedInstead) {
  for (const auto& source : system.sources()) {
    if (!source.keyboard || !source.selectCapable || !source.enabled ||
        source.bundle == kProgramIdentifier) {
      continue;
    }
    // Reported before the attempt, so the caller already knows the identifier if the run stops
    // right after the switch. It may hear several; the last one is the one that took.
    if (selectedInstead)
      selectedInstead(source.identifier);
    if (system.select(source.identifier) != 0)
      continue;
    // An accepted selection may not show as current at once, so it gets up to 10 ticks and a last
    // look before the next source is tried.
    for (int waits = 0; waits < kCurrentTicks; ++waits) {
      if (system.current() == source.identifier)
        return source.identifier;
      system.tick();
    }
    if (system.current() == source.identifier)
      return source.identifier;
  }
  Fail("请切换到另一个可用输入源，再重试。");
}

// Waits, a tick at a time, until none of `program`'s instances runs; whether none does.
bool waitForEnd(InputSourceSystem& system, const std::string& program, int ticks) {
  for (int waits = 0; waits < ticks; ++waits) {
    if (Running(program).empty())
      return true;
    system.tick();
  }
  return Running(program).empty();
}

void signalAll(const std::string& program, int signal) {
  // Only instances still running at this moment are listed, so a later SIGKILL skips those that
  // SIGTERM ended.
  for (const int processId : Running(program))
    kill(processId, signal);
}

}  // namespace

std::vector<int> Running(const std::string& program) {
  const std::string executable = Join(program, "Contents/MacOS/Tolvane");
  std::vector<int> running;
  for (const int processId : processIds()) {
    // The comparison is exact, so `program` must be spelled as the system reports the executable's
    // path.
    if (ownedByUs(processId) && platform::ExecutablePathOfProcess(processId) == executable)
      running.push_back(processId);
  }
  return running;
}

bool Request(int processId, const std::string& configuration, int messageId,
             const std::string& busAddress) {
  // The service's keeper holds no port and nothing unsaved; its child answers.
  if (platform::IsServiceKeeper(processId))
    return true;
  const std::string port = kSettingsPortPrefix + std::to_string(processId);
  bool listed = false;
  for (const auto& peer : platform::ListMessagePorts(port, busAddress))
    listed = listed || peer.name == port;
  // Only the exact name counts as listed; the port of process 123 does not stand for process 12.
  if (!listed) {
    if (messageId == kIdleRequest)
      return true;
    // Signal 0 delivers nothing and only tests for existence; a process whose executable path
    // comes back empty counts as ended too.
    return kill(processId, 0) != 0 || platform::ExecutablePathOfProcess(processId).empty();
  }
  // weakly_canonical resolves links yet accepts a tail that does not exist; if it fails, the path
  // is sent as given.
  std::error_code error;
  const std::string resolved = std::filesystem::weakly_canonical(configuration, error).string();
  const auto reply = platform::SendPortMessage(
      port, messageId, error ? configuration : resolved,
      {std::chrono::milliseconds(1000), std::chrono::milliseconds(1000)}, busAddress);
  return reply.status == platform::MessagePortStatus::kSuccess && reply.data == "\x01";
}

bool VersionAtLeast(const std::string& version, const std::string& minimum) {
  const auto numbers = [](const std::string& text) {
    std::vector<long> parts;
    std::size_t at = 0;
    while (at <= text.size()) {
      const std::size_t dot = std::min(text.find('.', at), text.size());
      parts.push_back(std::strtol(text.substr(at, dot - at).c_str(), nullptr, 10));
      at = dot + 1;
    }
    return parts;
  };
  auto a = numbers(version), b = numbers(minimum);
  // The shorter version is filled with zeros: "0.99" becomes 0, 99, 0 and is below 0.99.190, while
  // "0.100" is above it because 100 exceeds 99. Text that is not a number counts as 0.
  a.resize(std::max(a.size(), b.size()));
  b.resize(a.size());
  return a >= b;
}

std::string TLStopInput(InputSourceSystem& system, const std::string& program,
                        const std::string& configuration, const StopOptions& options,
                        const std::function<void(const std::string&)>& selectedInstead) {
  // With no program on disk the version is empty and both questions are skipped, but switching
  // away and signalling still take place.
  const std::string version = Exists(program) ? Inspect(program, false) : std::string();
  if (!version.empty() && VersionAtLeast(version, kIdleVersion)) {
    for (const int processId : Running(program))
      waitUntilIdle(system, processId, configuration, options.busAddress);
  }
  if (!version.empty() && VersionAtLeast(version, kDraftVersion)) {
    // A second pass, so no instance is asked about its draft until each has answered as idle.
    // There is no retry: one refusal or missing reply ends the run before the input source has
    // been touched.
    for (const int processId : Running(program)) {
      if (!Request(processId, configuration, kDraftRequest, options.busAddress))
        Fail("设置草稿尚未保存。请结束当前设置弹窗或保存操作，再重试维护。");
    }
  }
  // Must come before the disabling, so that the user is left with a working source; it stays empty
  // when the product was not current.
  std::string temporary =
      IsProductSource(system.current()) ? switchAway(system, selectedInstead) : std::string();
  if (options.disable) {
    for (const auto& source : system.sources()) {
      if (source.bundle == kProgramIdentifier && source.enabled)
        system.disable(source.identifier);
    }
    // The user may have switched back in the meantime; this stops the removal before any process
    // is signalled.
    if (IsProductSource(system.current()))
      Fail("请先切换到另一个输入源。");
  }
  signalAll(program, SIGTERM);
  bool ended = waitForEnd(system, program, kTerminateTicks);
  if (!ended && options.force) {
    signalAll(program, SIGKILL);
    ended = waitForEnd(system, program, kKillTicks);
  }
  if (!ended)
    Fail("栖桐进程尚未退出。可重试、停止，或明确选择强制退出栖桐。");
  // Left until the processes have ended, so a failed stop keeps the program registered.
  if (options.disable && Exists(program))
    system.unregisterProgram(program);
  return temporary;
}

}  // namespace tolvane::maintenance
