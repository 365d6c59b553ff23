#pragma once

// The process-wide cache of decoded fonts: key "path|stored name", cost the file's length,
// at most 64 MiB in all; the oldest entries leave first. Thread-safe.

#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "fonts/resolution/font_descriptor.h"

namespace tolvane::fonts {

class FontDataCache {
 public:
  static constexpr std::uint64_t kCostLimit = 64ull << 20;

  static FontDataCache& Shared();

  std::optional<FontDescriptor> Find(const std::string& key);
  void Store(const std::string& key, FontDescriptor descriptor, std::uint64_t cost);
  void Remove(const std::string& key);
  void Clear();

 private:
  struct Entry {
    FontDescriptor descriptor;
    std::uint64_t cost = 0;
    std::list<std::string>::iterator age;
  };
  void RemoveLocked(const std::string& key);

  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
  std::list<std::string> ages_;  // oldest first
  std::uint64_t total_ = 0;
};

}  // namespace tolvane::fonts
