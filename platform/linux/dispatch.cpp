#include "platform/dispatch.h"

#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/linux/block_runner.h"
#include "platform/linux/main_queue.h"
#include "platform/linux/worker_pool.h"

namespace tolvane::platform {
namespace {

using linux_glib::WorkerPool;

std::size_t globalWidth() {
  return std::max(2u, std::thread::hardware_concurrency());
}

// How long process exit waits for the global queues; a block still running then goes on
// while the process ends, as it would in a kill.
constexpr std::chrono::seconds kExitDrainBound{5};

// The global queues live as long as the process, and their workers are never joined. Exit
// first waits until the queues have run every block, so no block outlives the statics built
// before the queues' first block; a static that blocks first build later must itself outlive
// exit (never destroyed). A child forked from this process holds none of the workers, so its
// exit waits for nothing.
struct GlobalPools {
  WorkerPool utility{globalWidth()};
  WorkerPool userInitiated{globalWidth()};
  const pid_t process = ::getpid();

  static GlobalPools& Shared() {
    static auto* pools = [] {
      auto* made = new GlobalPools;
      std::atexit([] { Shared().DrainAtExit(); });
      return made;
    }();
    return *pools;
  }

  void DrainAtExit() {
    if (::getpid() != process)
      return;
    const auto deadline = std::chrono::steady_clock::now() + kExitDrainBound;
    // A block of one pool may queue on the other, so the drains go on until both are idle.
    while (utility.Drain(deadline) && userInitiated.Drain(deadline)) {
      if (utility.Drain({}) && userInitiated.Drain({}))
        return;
    }
  }
};

WorkerPool& globalPool(QueueClass queueClass) {
  GlobalPools& pools = GlobalPools::Shared();
  return queueClass == QueueClass::kUtility ? pools.utility : pools.userInitiated;
}

// Blocks for the main thread wait here; each idle source on the main context runs the oldest.
// The queue's own lock orders every hand-over.
struct MainQueue {
  std::mutex mutex;
  std::deque<Block> blocks;

  static MainQueue& Shared() {
    static auto* queue = new MainQueue;
    return *queue;
  }

  void RunOldest() {
    Block block;
    {
      std::lock_guard lock(mutex);
      if (blocks.empty())
        return;
      block = std::move(blocks.front());
      blocks.pop_front();
    }
    linux_glib::RunBlock(block);
  }

  std::size_t Count() {
    std::lock_guard lock(mutex);
    return blocks.size();
  }
};

}  // namespace

namespace linux_glib {

// The idle sources of the blocks run here find the queue shorter and do nothing.
void RunQueuedMainBlocks() {
  MainQueue& queue = MainQueue::Shared();
  for (std::size_t count = queue.Count(); count > 0; --count)
    queue.RunOldest();
}

}  // namespace linux_glib

// On Linux the thread that starts a process has the process's own id. Each thread asks once:
// the check guards every key, and asking costs two system calls. A process forks only from its
// main thread, whose answer the child keeps.
bool IsMainThread() {
  thread_local const bool main = ::gettid() == ::getpid();
  return main;
}

void AssertMainThread(std::string_view message) {
  if (!IsMainThread())
    throw std::logic_error(std::string(message));
}

void AsyncMain(Block block) {
  MainQueue& queue = MainQueue::Shared();
  {
    std::lock_guard lock(queue.mutex);
    queue.blocks.push_back(std::move(block));
  }
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer) -> gboolean {
        MainQueue::Shared().RunOldest();
        return G_SOURCE_REMOVE;
      },
      nullptr, nullptr);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

void AsyncGlobal(QueueClass queueClass, Block block) {
  globalPool(queueClass).Push(std::move(block));
}

struct SerialQueue::Pool {
  WorkerPool pool{1};
};

SerialQueue::SerialQueue(std::string label)
    : label_(std::move(label)), pool_(std::make_unique<Pool>()) {}

SerialQueue::~SerialQueue() = default;

void SerialQueue::Async(Block block) {
  pool_->pool.Push(std::move(block));
}

}  // namespace tolvane::platform

#if defined(__SANITIZE_THREAD__)
// GLib, GIO and GObject are not built for the thread checker: their own locks are invisible to
// it, so their internal hand-overs look like races. Our side of every hand-over uses standard
// locks, which it sees. Living here, this reaches every program that uses the queues. Weak: a
// program that also links the language-model scoring takes that list, which includes this one.
extern "C" __attribute__((weak)) const char* __tsan_default_suppressions() {
  return "called_from_lib:libglib-2.0.so.0\n"
         "called_from_lib:libgio-2.0.so.0\n"
         "called_from_lib:libgobject-2.0.so.0\n";
}
#endif
