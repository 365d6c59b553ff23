#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "platform/dispatch.h"
#include "platform/exit_wait.h"

namespace tolvane::platform {
namespace {

// The blocks queued by AsyncGlobalAwaitedAtExit that have not finished.
class PendingBlocks {
 public:
  static PendingBlocks& Shared() {
    static auto* pending = new PendingBlocks;  // never destroyed: used while exiting
    return *pending;
  }

  // Exit handlers run in reverse order of registration, so registering on the first block puts
  // the wait before the destruction of every static built until then.
  void Begin() {
    static const bool registered = std::atexit([] { Shared().WaitForAll(); }) == 0;
    (void)registered;
    std::lock_guard lock(mutex_);
    ++count_;
  }

  void End() {
    std::lock_guard lock(mutex_);
    if (--count_ == 0)
      done_.notify_all();
  }

  bool WaitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return done_.wait_until(lock, deadline, [this] { return count_ == 0; });
  }

 private:
  void WaitForAll() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return count_ == 0; });
  }

  std::mutex mutex_;
  std::condition_variable done_;
  std::size_t count_ = 0;
};

}  // namespace

void AsyncGlobalAwaitedAtExit(QueueClass queueClass, Block block) {
  PendingBlocks::Shared().Begin();
  AsyncGlobal(queueClass, [block = std::move(block)] {
    block();
    PendingBlocks::Shared().End();
  });
}

bool AwaitBlocksAwaitedAtExit(std::chrono::steady_clock::time_point deadline) {
  return PendingBlocks::Shared().WaitUntil(deadline);
}

}  // namespace tolvane::platform
