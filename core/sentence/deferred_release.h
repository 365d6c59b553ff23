#pragma once

// Drops shared objects on a thread of its own, so that freeing a large result (a lattice of
// thousands of states) costs the thread that lets go of it nothing. The thread starts with the
// first object handed over; the destructor drops whatever is still queued and joins it.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tolvane::core {

class DeferredRelease {
 public:
  DeferredRelease() = default;
  ~DeferredRelease();
  DeferredRelease(const DeferredRelease&) = delete;
  DeferredRelease& operator=(const DeferredRelease&) = delete;

  // Takes over one reference; a null pointer is ignored.
  void Release(std::shared_ptr<const void> object);

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::shared_ptr<const void>> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tolvane::core
