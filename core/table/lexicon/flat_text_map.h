#pragma once

// An immutable text -> text map kept flat: one sorted list of fixed-size records viewing one
// pool of UTF-16 units, a few bytes an entry where a node map spends a hundred. Lookups are a
// binary search; moves keep every view.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tolvane::core {

class FlatTextMap {
 public:
  using Pair = std::pair<std::u16string_view, std::u16string_view>;

  FlatTextMap() = default;
  // The pairs with distinct keys, in any order.
  explicit FlatTextMap(std::span<const Pair> pairs);
  explicit FlatTextMap(const std::unordered_map<std::u16string, std::u16string>& map);
  FlatTextMap(std::initializer_list<Pair> pairs)
      : FlatTextMap(std::span<const Pair>(pairs.begin(), pairs.size())) {}

  std::optional<std::u16string_view> Find(std::u16string_view key) const;
  // The value of `key`; throws std::out_of_range "FlatTextMap::at" when it has none.
  std::u16string_view at(std::u16string_view key) const;
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  bool operator==(const FlatTextMap& other) const;

 private:
  struct Entry {
    std::uint32_t key;  // offset in the pool; the value follows the key
    std::uint32_t keySize;
    std::uint32_t valueSize;
  };

  std::u16string_view KeyOf(const Entry& entry) const;
  std::u16string_view ValueOf(const Entry& entry) const;

  std::vector<char16_t> pool_;
  std::vector<Entry> entries_;  // ascending by key
};

}  // namespace tolvane::core
