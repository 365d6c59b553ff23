/*
 * Keeps decoded font descriptors under a total cost limit, with a map for lookup and a list for
 * age; RemoveLocked relies on its caller holding the lock. Find does not renew an entry's age, so
 * eviction follows the order of storing.
 */
#include "fonts/resolution/font_data_cache.h"

namespace tolvane::fonts {

FontDataCache& FontDataCache::Shared() {
  static FontDataCache cache;
  return cache;
}

std::optional<FontDescriptor> FontDataCache::Find(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto entry = entries_.find(key);
  if (entry == entries_.end())
    return std::nullopt;
  return entry->second.descriptor;
}

void FontDataCache::Store(const std::string& key, FontDescriptor descriptor, std::uint64_t cost) {
  std::lock_guard lock(mutex_);
  RemoveLocked(key);
  if (cost > kCostLimit)
    return;
  while (total_ + cost > kCostLimit && !ages_.empty())
    RemoveLocked(ages_.front());
  ages_.push_back(key);
  entries_[key] = Entry{std::move(descriptor), cost, std::prev(ages_.end())};
  total_ += cost;
}

void FontDataCache::Remove(const std::string& key) {
  std::lock_guard lock(mutex_);
  RemoveLocked(key);
}

void FontDataCache::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  ages_.clear();
  total_ = 0;
}

void FontDataCache::RemoveLocked(const std::string& key) {
  auto entry = entries_.find(key);
  if (entry == entries_.end())
    return;
  total_ -= entry->second.cost;
  // When Store evicts, key refers to the very string erased here, so the map entry goes by
  // iterator and key is not read again.
  ages_.erase(entry->second.age);
  entries_.erase(entry);
}

}  // namespace tolvane::fonts
