#include "core/sentence/deferred_release.h"

#include <utility>

namespace tolvane::core {

DeferredRelease::~DeferredRelease() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable())
    thread_.join();
}

void DeferredRelease::Release(std::shared_ptr<const void> object) {
  if (object == nullptr)
    return;
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(object));
    if (!thread_.joinable())
      thread_ = std::thread([this] { Run(); });
  }
  wake_.notify_one();
}

void DeferredRelease::Run() {
  std::vector<std::shared_ptr<const void>> dropping;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty())
      return;  // stopping, with nothing left
    dropping.swap(queue_);
    lock.unlock();
    dropping.clear();  // the objects are freed here, outside the lock
    lock.lock();
  }
}

}  // namespace tolvane::core
