#include "platform/service_keeper.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/system_log.h"

namespace tolvane::platform {
namespace {

// Deaths within this time of the start count as one in a row; this many in a row end it.
constexpr std::chrono::seconds kQuickDeath{5};
constexpr int kQuickDeathsAllowed = 5;
// The keeper's process name, by which the maintenance tool tells it from the service.
constexpr const char* kKeeperName = "TolvaneKeeper";

volatile sig_atomic_t keptChild = 0;
volatile sig_atomic_t stopping = 0;
// One byte shared by the keeper and its child: whether the child's engine is in use.
volatile char* servingState = nullptr;

void passOn(int signal) {
  stopping = 1;
  if (keptChild > 0)
    kill(keptChild, signal);
}

void handleTermination(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP})
    sigaction(signal, &action, nullptr);
}

[[noreturn]] void endLike(int status) {
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

}  // namespace

KeptService KeepServiceAlive() {
  KeptService kept;
  void* shared = mmap(nullptr, 1, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED)
    return kept;
  servingState = static_cast<volatile char*>(shared);
  // Renamed before its first child, which takes the program's name back.
  char name[16] = {};
  prctl(PR_GET_NAME, name, 0, 0, 0);
  prctl(PR_SET_NAME, kKeeperName, 0, 0, 0);
  // A termination request between a fork and the keeper knowing its child waits until the
  // child is known, so it is always passed on.
  sigset_t termination;
  sigemptyset(&termination);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP})
    sigaddset(&termination, signal);
  sigset_t previous;
  handleTermination(passOn);
  int quickDeaths = 0;
  for (;;) {
    *servingState = 0;
    const auto started = std::chrono::steady_clock::now();
    pthread_sigmask(SIG_BLOCK, &termination, &previous);
    const pid_t child = fork();
    if (child <= 0) {  // the child, or no child to be had: this process serves
      prctl(PR_SET_NAME, name, 0, 0, 0);
      handleTermination(SIG_DFL);
      pthread_sigmask(SIG_SETMASK, &previous, nullptr);
      return kept;
    }
    keptChild = child;
    if (stopping)  // asked to end before there was a child to tell
      kill(child, SIGTERM);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    keptChild = 0;
    kept.predecessorServed = *servingState != 0;
    if (stopping || !WIFSIGNALED(status))
      endLike(status);
    quickDeaths = std::chrono::steady_clock::now() - started < kQuickDeath ? quickDeaths + 1 : 0;
    if (quickDeaths >= kQuickDeathsAllowed) {
      LogToSystem("Tolvane: the input-method service keeps dying; it is not started again");
      endLike(status);
    }
    LogToSystem("Tolvane: the input-method service died of signal " +
                std::to_string(WTERMSIG(status)) + "; it starts again");
    kept.restarted = true;
  }
}

bool IsServiceKeeper(int processId) {
  std::ifstream comm("/proc/" + std::to_string(processId) + "/comm");
  std::string name;
  return std::getline(comm, name) && name == kKeeperName;
}

void ReportServing(bool serving) {
  if (servingState != nullptr)
    *servingState = serving ? 1 : 0;
}

}  // namespace tolvane::platform
