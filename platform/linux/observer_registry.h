#pragma once

// The observers of one notification center. Entries are shared, so that a delivery under way
// holds them while observers add or remove others; removal marks an entry unregistered, so a
// delivery that already took it skips it.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/notification_center.h"

namespace tolvane::platform {

template <class Entry>
class ObserverRegistry {
 public:
  // Adds `entry`; the token removes it again, and does nothing once the registry is gone.
  [[nodiscard]] ObserverToken Add(std::shared_ptr<Entry> entry) {
    {
      std::lock_guard lock(shared_->mutex);
      shared_->entries.push_back(entry);
    }
    return ObserverToken([weak = std::weak_ptr<Shared>(shared_), entry] {
      entry->registered = false;
      if (auto shared = weak.lock()) {
        std::lock_guard lock(shared->mutex);
        std::erase(shared->entries, entry);
      }
    });
  }

  // The entries for which `match(entry)` holds, in the order they were added.
  template <class Match>
  std::vector<std::shared_ptr<Entry>> Matching(const Match& match) const {
    std::lock_guard lock(shared_->mutex);
    std::vector<std::shared_ptr<Entry>> found;
    for (const auto& entry : shared_->entries) {
      if (match(*entry))
        found.push_back(entry);
    }
    return found;
  }

 private:
  struct Shared {
    std::mutex mutex;
    std::vector<std::shared_ptr<Entry>> entries;
  };
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace tolvane::platform
