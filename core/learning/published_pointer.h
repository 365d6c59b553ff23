#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace tolvane::core {

// A shared pointer that one thread replaces while others take copies. Readers hold the
// internal lock only for the copy, never across other work. (std::atomic<std::shared_ptr> of
// our standard library is not understood by ThreadSanitizer, so a plain lock does the job.)
template <typename T>
class PublishedPointer {
 public:
  explicit PublishedPointer(std::shared_ptr<T> initial) : pointer(std::move(initial)) {}

  std::shared_ptr<T> load() const {
    const std::lock_guard guard(mutex);
    return pointer;
  }

  void store(std::shared_ptr<T> next) {
    const std::lock_guard guard(mutex);
    pointer.swap(next);  // the old value is released after unlocking
  }

 private:
  mutable std::mutex mutex;
  std::shared_ptr<T> pointer;
};

}  // namespace tolvane::core
