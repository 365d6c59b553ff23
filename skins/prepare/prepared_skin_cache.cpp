/*
 * Keeps entries in order of last use together with a running sum of their costs, both guarded by
 * one mutex. Find moves a hit to the front and Insert evicts from the back. Skins are handed out
 * as shared pointers, so an evicted one lives on until its last holder lets go.
 */
#include "skins/prepare/prepared_skin_cache.h"

#include <algorithm>

namespace tolvane::skin {

PreparedSkinCache& PreparedSkinCache::Shared() {
  static auto* cache = new PreparedSkinCache;  // lives for the process
  return *cache;
}

PreparedSkinPointer PreparedSkinCache::Find(const PreparedSkinKey& key) {
  std::lock_guard lock(mutex_);
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& entry) { return entry.key == key; });
  if (found == entries_.end())
    return nullptr;
  entries_.splice(entries_.begin(), entries_, found);
  return entries_.front().skin;
}

void PreparedSkinCache::Insert(const PreparedSkinKey& key, PreparedSkinPointer skin,
                               std::uint64_t cost) {
  if (!skin || cost > kCostLimit)
    return;
  std::lock_guard lock(mutex_);
  const auto same = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const Entry& entry) { return entry.key == key; });
  if (same != entries_.end()) {
    // The old entry's cost goes first, or replacing a key would count it twice.
    cost_ -= same->cost;
    entries_.erase(same);
  }
  entries_.push_front({key, std::move(skin), cost});
  cost_ += cost;
  // The new entry survives this loop, since its cost alone is within the limit.
  while (entries_.size() > kCountLimit || cost_ > kCostLimit) {
    cost_ -= entries_.back().cost;
    entries_.pop_back();
  }
}

void PreparedSkinCache::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  cost_ = 0;
}

}  // namespace tolvane::skin
