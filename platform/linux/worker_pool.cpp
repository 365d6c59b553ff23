#include "platform/linux/worker_pool.h"

#include "platform/linux/block_runner.h"

namespace tolvane::platform::linux_glib {
namespace {

// The pool whose worker the calling thread is, if any.
thread_local const WorkerPool* tCurrentPool = nullptr;

}  // namespace

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_)
    worker.join();
}

void WorkerPool::Push(Block block) {
  std::lock_guard lock(mutex_);
  blocks_.push_back(std::move(block));
  // A new worker only when the idle ones cannot take every queued block.
  if (blocks_.size() > idle_ && workers_.size() < width_) {
    workers_.emplace_back([this] { Work(); });
  } else {
    wake_.notify_one();
  }
}

bool WorkerPool::Drain(std::chrono::steady_clock::time_point deadline) {
  const bool callerWorksHere = tCurrentPool == this;
  std::unique_lock lock(mutex_);
  return idled_.wait_until(lock, deadline, [&] { return Idle(callerWorksHere); });
}

bool WorkerPool::Idle(bool callerWorksHere) const {
  return blocks_.empty() && workers_.size() - idle_ == (callerWorksHere ? 1u : 0u);
}

void WorkerPool::Work() {
  tCurrentPool = this;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!blocks_.empty()) {
      Block block = std::move(blocks_.front());
      blocks_.pop_front();
      lock.unlock();
      RunBlock(block);
      block = nullptr;  // captured state goes on this thread, outside the lock
      lock.lock();
      continue;
    }
    if (stopping_)
      return;
    ++idle_;
    idled_.notify_all();
    wake_.wait(lock);
    --idle_;
  }
}

}  // namespace tolvane::platform::linux_glib
