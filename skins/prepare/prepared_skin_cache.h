#pragma once

// The process-wide cache of prepared skins: at most four skins and 64 MiB of pixels, least
// recently used first out. A miss only costs time. Thread-safe.

#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <utility>

#include "skins/prepare/prepared_skin.h"

namespace tolvane::skin {

// The file path, its device, inode, size, modification and status-change times, and the skin
// library generation read when the preparation was asked for.
struct PreparedSkinKey {
  std::string path;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  std::int64_t changedSeconds = 0;
  std::int64_t changedNanoseconds = 0;
  std::uint64_t generation = 0;
  bool operator==(const PreparedSkinKey&) const = default;
};

class PreparedSkinCache {
 public:
  static constexpr std::size_t kCountLimit = 4;
  static constexpr std::uint64_t kCostLimit = 0x4000000;

  static PreparedSkinCache& Shared();

  PreparedSkinPointer Find(const PreparedSkinKey& key);
  // An entry costlier than the whole limit is not kept.
  void Insert(const PreparedSkinKey& key, PreparedSkinPointer skin, std::uint64_t cost);
  void Clear();

 private:
  struct Entry {
    PreparedSkinKey key;
    PreparedSkinPointer skin;
    std::uint64_t cost = 0;
  };
  std::mutex mutex_;
  std::list<Entry> entries_;  // most recently used first
  std::uint64_t cost_ = 0;
};

}  // namespace tolvane::skin
