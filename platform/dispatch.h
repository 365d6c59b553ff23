#pragma once

// Work queues: the main queue (the main thread's event loop), two global concurrent queues and
// named serial queues. A block is queued and runs later, never inside the call that queues it.
// A block must not let an exception escape; one that does ends the process.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tolvane::platform {

using Block = std::function<void()>;

// Quality-of-service classes of the global queues, each served by its own thread pool.
enum class QueueClass { kUtility, kUserInitiated };

// The main thread is the thread that started the process.
bool IsMainThread();

// Throws std::logic_error with `message` when called off the main thread. Owners of user-interface
// and lifecycle state call it first ("Candidate presentation belongs to the main thread").
void AssertMainThread(std::string_view message);

// Queues `block` on the main queue; blocks run in the order they were queued, while the main loop
// runs (see main_loop.h).
void AsyncMain(Block block);

// Queues `block` on the global concurrent queue of `queueClass`; blocks run in parallel, in any
// order, on worker threads that live as long as the process. Process exit first waits, for at
// most five seconds, until the global queues have run every block; a static that a block first
// builds must outlive exit (never be destroyed), as exit destroys it before that wait.
void AsyncGlobal(QueueClass queueClass, Block block);

// AsyncGlobal for a block that destroys what the process's statics may still use: the workers
// outlive main(), so process exit waits until every block queued this way has run. The wait is
// registered with the first such block and so comes before the destruction of every static
// built until then.
void AsyncGlobalAwaitedAtExit(QueueClass queueClass, Block block);

// A queue that runs its blocks one at a time, in order, on a worker thread. Destroying it waits
// for the blocks already queued, so it must not be destroyed by one of its own blocks.
class SerialQueue {
 public:
  explicit SerialQueue(std::string label);
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  void Async(Block block);
  const std::string& Label() const { return label_; }

 private:
  struct Pool;
  std::string label_;
  std::unique_ptr<Pool> pool_;
};

}  // namespace tolvane::platform
