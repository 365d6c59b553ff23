#pragma once

// Worker threads that run queued blocks in order of arrival, at most `width` at once. Built on
// the standard library's own locks, so thread checkers see every hand-over.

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

 private:
  void Work();

  const std::size_t width_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Block> blocks_;
  std::vector<std::thread> workers_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace tolvane::platform::linux_glib
