#pragma once

// The sort of the beam's orders, whose keys are two unsigned words and a tie-breaker.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tolvane::core {

// Below this many keys a comparison sort is faster than counting.
inline constexpr std::size_t kSentenceRadixMinimum = 64;

// Sorts `keys` (with unsigned 64-bit fields first and second) by `before`, an order by first,
// then second, then `tie`, which is total over them: a stable least-significant-digit radix sort by
// the bytes of second and then of first, skipping bytes that all keys share, followed by `tie`
// within each run of keys equal in both. A total order has one sorted sequence, so this is what
// std::sort gives, without its mispredicted branches.
template <class Key, class Before, class Tie>
void SortSentenceKeys(Key* keys, std::size_t count, std::vector<Key>& scratch, const Before& before,
                      const Tie& tie) {
  if (count < kSentenceRadixMinimum) {
    std::sort(keys, keys + count, before);
    return;
  }
  const auto field = [](const Key& key, int word) { return word == 0 ? key.second : key.first; };
  // The byte counts do not depend on the order, so one pass counts them all.
  std::array<std::array<std::uint32_t, 256>, 16> counts{};
  for (std::size_t i = 0; i < count; ++i) {
    for (int word = 0; word < 2; ++word) {
      const std::uint64_t value = field(keys[i], word);
      for (int byte = 0; byte < 8; ++byte)
        ++counts[static_cast<std::size_t>(word * 8 + byte)][(value >> (8 * byte)) & 0xFF];
    }
  }
  scratch.resize(count);
  Key* from = keys;
  Key* to = scratch.data();
  for (int digit = 0; digit < 16; ++digit) {
    const int word = digit / 8;
    const int shift = 8 * (digit % 8);
    auto& histogram = counts[static_cast<std::size_t>(digit)];
    if (histogram[(field(from[0], word) >> shift) & 0xFF] == count)
      continue;  // every key has this byte
    std::uint32_t offset = 0;
    for (std::uint32_t& n : histogram)
      offset += std::exchange(n, offset);
    for (std::size_t i = 0; i < count; ++i)
      to[histogram[(field(from[i], word) >> shift) & 0xFF]++] = from[i];
    std::swap(from, to);
  }
  if (from != keys)
    std::copy(from, from + count, keys);
  for (std::size_t i = 0; i < count;) {
    std::size_t j = i + 1;
    while (j < count && keys[j].first == keys[i].first && keys[j].second == keys[i].second)
      ++j;
    if (j - i > 1)
      std::sort(keys + i, keys + j, tie);
    i = j;
  }
}

}  // namespace tolvane::core
