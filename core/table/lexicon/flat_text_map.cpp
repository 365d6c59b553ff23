/*
 * Packs text pairs into one pool of UTF-16 units plus a list of records sorted by key, then
 * answers lookups by binary search over those records. The span constructor does all the building;
 * the one taking a node map first turns it into views and delegates. Find relies on the ascending
 * order set up there, and at adds a throw for a missing key. Results are views into the pool, so
 * they must not outlive it.
 */
#include "core/table/lexicon/flat_text_map.h"

#include <algorithm>
#include <stdexcept>

namespace tolvane::core {
namespace {

std::vector<FlatTextMap::Pair> PairsOf(
    const std::unordered_map<std::u16string, std::u16string>& map) {
  std::vector<FlatTextMap::Pair> pairs;
  pairs.reserve(map.size());
  // Binding by reference matters: the views point into the strings of the map itself, which must
  // stay alive until the pool has been filled.
  for (const auto& [key, value] : map)
    pairs.emplace_back(key, value);
  return pairs;
}

}  // namespace

FlatTextMap::FlatTextMap(std::span<const Pair> pairs) {
  std::vector<const Pair*> sorted;
  sorted.reserve(pairs.size());
  std::size_t units = 0;
  for (const Pair& pair : pairs) {
    sorted.push_back(&pair);
    units += pair.first.size() + pair.second.size();
  }
  const auto byKey = [](const Pair* a, const Pair* b) { return a->first < b->first; };
  if (!std::is_sorted(sorted.begin(), sorted.end(), byKey))
    std::sort(sorted.begin(), sorted.end(), byKey);
  pool_.reserve(units);
  entries_.reserve(sorted.size());
  for (const Pair* pair : sorted) {
    // The offset is taken before the key is appended, so it marks where the key starts. For b=xy
    // and a=z the pool becomes "azbxy" with records {0,1,1} and {2,1,2}.
    entries_.push_back({static_cast<std::uint32_t>(pool_.size()),
                        static_cast<std::uint32_t>(pair->first.size()),
                        static_cast<std::uint32_t>(pair->second.size())});
    pool_.insert(pool_.end(), pair->first.begin(), pair->first.end());
    pool_.insert(pool_.end(), pair->second.begin(), pair->second.end());
  }
}

FlatTextMap::FlatTextMap(const std::unordered_map<std::u16string, std::u16string>& map)
    : FlatTextMap(PairsOf(map)) {}

std::optional<std::u16string_view> FlatTextMap::Find(std::u16string_view key) const {
  const auto it = std::lower_bound(
      entries_.begin(), entries_.end(), key,
      [this](const Entry& entry, std::u16string_view wanted) { return KeyOf(entry) < wanted; });
  if (it == entries_.end() || KeyOf(*it) != key)
    return std::nullopt;
  return ValueOf(*it);
}

std::u16string_view FlatTextMap::at(std::u16string_view key) const {
  const std::optional<std::u16string_view> value = Find(key);
  if (!value)
    throw std::out_of_range("FlatTextMap::at");
  return *value;
}

bool FlatTextMap::operator==(const FlatTextMap& other) const {
  // Equal pools alone prove nothing: "ab" to "c" and "a" to "bc" both pool as "abc", and only the
  // key sizes 2 and 1 tell them apart.
  return pool_ == other.pool_ &&
         std::equal(entries_.begin(), entries_.end(), other.entries_.begin(), other.entries_.end(),
                    [](const Entry& a, const Entry& b) {
                      return a.key == b.key && a.keySize == b.keySize && a.valueSize == b.valueSize;
                    });
}

std::u16string_view FlatTextMap::KeyOf(const Entry& entry) const {
  return {pool_.data() + entry.key, entry.keySize};
}

std::u16string_view FlatTextMap::ValueOf(const Entry& entry) const {
  return {pool_.data() + entry.key + entry.keySize, entry.valueSize};
}

}  // namespace tolvane::core
