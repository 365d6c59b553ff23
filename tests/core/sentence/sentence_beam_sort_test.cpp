// Selecting the first keys of the beam order by counting their highest differing bits gives
// what a comparison partial sort gives, and keeps every key: for keys that differ in the first
// word, in the second, across the two, in a few low bits, not at all, and for every count.

#include "core/sentence/sentence_beam_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace tolvane::core {
namespace {

struct Key {
  std::uint64_t first;
  std::uint64_t second;
  std::uint32_t tie;
};

bool Before(const Key& a, const Key& b) {
  if (a.first != b.first)
    return a.first < b.first;
  if (a.second != b.second)
    return a.second < b.second;
  return a.tie < b.tie;
}

bool Same(const Key& a, const Key& b) {
  return !Before(a, b) && !Before(b, a);
}

struct Shape {
  const char* name;
  std::function<Key(std::mt19937_64&)> make;
};

const std::vector<Shape> kShapes = {
    {"random words",
     [](std::mt19937_64& r) {
       return Key{r(), r(), 0};
     }},
    {"few ranks, scores of one sign and exponent",
     [](std::mt19937_64& r) {
       return Key{r() % 3, 0xC04A000000000000ull | (r() >> 24), 0};
     }},
    {"first word only",
     [](std::mt19937_64& r) {
       return Key{r(), 7, 0};
     }},
    {"window across the words",
     [](std::mt19937_64& r) {
       return Key{r() % 4, r() & 0xFFC0000000000000ull, 0};
     }},
    {"a few low bits",
     [](std::mt19937_64& r) {
       return Key{1, r() % 37, 0};
     }},
    {"ties broken last",
     [](std::mt19937_64&) {
       return Key{2, 5, 0};
     }},
    {"one outlier",
     [](std::mt19937_64& r) {
       return Key{r() % 1000 == 0 ? ~0ull : 1, r() % 5, 0};
     }},
};

TEST(SentenceBeamSort, SelectionMatchesAPartialSort) {
  std::mt19937_64 random(20);
  std::vector<Key> scratch;
  for (const Shape& shape : kShapes) {
    for (const std::size_t size : {0, 1, 63, 64, 65, 2000, 9000}) {
      std::vector<Key> keys(size);
      for (std::size_t i = 0; i < size; ++i) {
        keys[i] = shape.make(random);
        keys[i].tie = static_cast<std::uint32_t>(random() % 100000);
      }
      for (const std::size_t count : {std::size_t{0}, std::size_t{1}, size / 3, size, size + 9}) {
        SCOPED_TRACE(testing::Message() << shape.name << ", " << size << " keys, " << count);
        std::vector<Key> expected = keys;
        const std::size_t front = std::min(count, size);
        std::partial_sort(expected.begin(), expected.begin() + front, expected.end(), Before);
        std::vector<Key> selected = keys;
        SelectSentenceKeys(selected.data(), size, count, scratch, Before);
        ASSERT_TRUE(std::equal(expected.begin(), expected.begin() + front, selected.begin(), Same));
        std::sort(expected.begin(), expected.end(), Before);
        std::sort(selected.begin(), selected.end(), Before);
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), selected.begin(), Same))
            << "the keys after the selected ones are the others";
      }
    }
  }
}

}  // namespace
}  // namespace tolvane::core
