#include "platform/linux/worker_pool.h"

#include "platform/linux/block_runner.h"

namespace tolvane::platform::linux_glib {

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

void WorkerPool::Work() {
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
    wake_.wait(lock);
    --idle_;
  }
}

}  // namespace tolvane::platform::linux_glib
