#pragma once

// The sort of the beam's orders, whose keys are two unsigned words and a tie-breaker.

#include <algorithm>
#include <array>
#include <bit>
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

namespace sentence_sort_detail {

inline constexpr int kDigitBits = 12;
inline constexpr std::size_t kDigits = std::size_t{1} << kDigitBits;

// The kDigitBits bits of the 128-bit value (first, second) whose highest is bit `top`, or its
// lowest bits when top is lower; monotone in the value among keys equal above bit `top`.
inline std::size_t Digit(std::uint64_t first, std::uint64_t second, int top) {
  constexpr std::uint64_t kMask = kDigits - 1;
  const int low = top - (kDigitBits - 1);
  if (low <= 0)
    return static_cast<std::size_t>(second & kMask);
  if (low >= 64)
    return static_cast<std::size_t>((first >> (low - 64)) & kMask);
  if (top < 64)
    return static_cast<std::size_t>((second >> low) & kMask);
  // The window spans both words: the low bits of first above the high bits of second.
  const int fromFirst = top - 63;
  return static_cast<std::size_t>(((first << (kDigitBits - fromFirst)) | (second >> low)) & kMask);
}

}  // namespace sentence_sort_detail

// Puts the `count` first of `keys` in the order `before` (as for SortSentenceKeys) at their
// front, sorted, and the others after them in no order: what a partial sort gives, for the
// order is total. One counting pass over the twelve highest bits in which the keys differ finds
// the bucket of the last one wanted; only the keys up to it are moved, and each bucket is put in
// order the same way, down to small ones, which are compared.
template <class Key, class Before>
void SelectSentenceKeys(Key* keys, std::size_t size, std::size_t count, std::vector<Key>& scratch,
                        const Before& before) {
  using namespace sentence_sort_detail;
  count = std::min(count, size);
  if (count == 0)
    return;
  std::uint64_t firstBits = 0;
  std::uint64_t secondBits = 0;
  for (std::size_t i = 1; i < size; ++i) {
    firstBits |= keys[i].first ^ keys[0].first;
    secondBits |= keys[i].second ^ keys[0].second;
  }
  if (size < kSentenceRadixMinimum || (firstBits == 0 && secondBits == 0)) {
    if (count < size)
      std::nth_element(keys, keys + count, keys + size, before);
    std::sort(keys, keys + count, before);
    return;
  }
  const int top =
      firstBits != 0 ? 127 - std::countl_zero(firstBits) : 63 - std::countl_zero(secondBits);
  const auto digit = [top](const Key& key) { return Digit(key.first, key.second, top); };
  std::array<std::uint32_t, kDigits + 1> counts{};  // counts[d + 1] is the size of bucket d
  for (std::size_t i = 0; i < size; ++i)
    ++counts[digit(keys[i]) + 1];
  std::size_t last = 0;  // the bucket of the count-th key
  for (std::size_t taken = 0; taken + counts[last + 1] < count; ++last)
    taken += counts[last + 1];
  for (std::size_t d = 1; d <= last + 1; ++d)
    counts[d] += counts[d - 1];  // counts[d] is where bucket d begins
  const std::size_t moved = counts[last + 1];
  scratch.resize(moved);
  std::size_t rest = size;  // the others, packed at the end
  for (std::size_t i = size; i-- > 0;) {
    const std::size_t d = digit(keys[i]);
    if (d <= last)
      scratch[counts[d]++] = keys[i];
    else
      keys[--rest] = keys[i];
  }
  std::copy(scratch.begin(), scratch.end(), keys);
  // counts[d] is now where bucket d ends.
  std::size_t begin = 0;
  for (std::size_t d = 0; d <= last; ++d) {
    const std::size_t end = counts[d];
    if (end - begin > 1)
      SelectSentenceKeys(keys + begin, end - begin, std::min(end, count) - begin, scratch, before);
    begin = end;
  }
}

}  // namespace tolvane::core
