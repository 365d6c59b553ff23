#pragma once

// Worker threads that run queued blocks in order of arrival, at most `width` at once. Built on
// the standard library's own locks, so thread checkers see every hand-over.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dispatch.h"

namespace tolvane::platform::linux_glib {

class WorkerPool {
 public:
  explicit WorkerPool(std::size_t width) : width_(width) {}
  // Runs the blocks still queued, then joins the workers.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void Push(Block block);

  // Waits until every queued block has run and no worker but the calling one is running a
  // block, or until `deadline`; returns whether the pool went idle. The workers live on.
  bool Drain(std::chrono::steady_clock::time_point deadline);

 private:
  void Work();
  bool Idle(bool callerWorksHere) const;

  const std::size_t width_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idled_;
  std::deque<Block> blocks_;
  std::vector<std::thread> workers_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace tolvane::platform::linux_glib
