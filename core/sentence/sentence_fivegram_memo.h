#pragma once

// A fixed-size memo of the five-gram query: open addressing in one flat array, no allocation
// after construction. It holds at most kLimit entries; adding one more empties it whole first
// (every entry dropped, not the oldest), in constant time by moving to a new generation.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace tolvane::core {

// What a memo is keyed by: up to four history ids (most recent first), how many are used, and a
// predicted token (0 for the context memo).
struct SentenceFivegramMemoKey {
  std::array<std::uint32_t, 4> ids{};
  std::int32_t count = 0;
  std::uint32_t token = 0;

  // Field by field: the defaulted comparison calls memcmp for the ids, which costs more than
  // the comparison itself in the memo's probe loop.
  bool operator==(const SentenceFivegramMemoKey& other) const {
    return ids[0] == other.ids[0] && ids[1] == other.ids[1] && ids[2] == other.ids[2] &&
           ids[3] == other.ids[3] && count == other.count && token == other.token;
  }
};

template <class Value, std::size_t kLimit>
class SentenceFivegramMemo {
 public:
  SentenceFivegramMemo() : slots_(std::make_unique<Slot[]>(kSlots)) {}
  SentenceFivegramMemo(const SentenceFivegramMemo& other)
      : slots_(std::make_unique<Slot[]>(kSlots)),
        size_(other.size_),
        generation_(other.generation_) {
    std::copy(other.slots_.get(), other.slots_.get() + kSlots, slots_.get());
  }
  SentenceFivegramMemo(SentenceFivegramMemo&&) noexcept = default;
  SentenceFivegramMemo& operator=(SentenceFivegramMemo other) noexcept {
    std::swap(slots_, other.slots_);
    std::swap(size_, other.size_);
    std::swap(generation_, other.generation_);
    return *this;
  }

  // The value stored under `key`, or null.
  const Value* Find(const SentenceFivegramMemoKey& key) const {
    for (std::size_t at = Home(key);; at = (at + 1) & kMask) {
      const Slot& slot = slots_[at];
      if (slot.generation != generation_)
        return nullptr;
      if (slot.key == key)
        return &slot.value;
    }
  }

  // Stores a value under a key that is not present.
  void Insert(const SentenceFivegramMemoKey& key, const Value& value) {
    if (size_ >= kLimit)
      Clear();
    std::size_t at = Home(key);
    while (slots_[at].generation == generation_)
      at = (at + 1) & kMask;
    slots_[at] = {key, value, generation_};
    ++size_;
  }

  std::size_t Size() const { return size_; }

 private:
  static constexpr std::size_t kSlots = kLimit * 2;  // a power of two; at most half full
  static constexpr std::size_t kMask = kSlots - 1;
  static_assert((kSlots & kMask) == 0, "the slot count must be a power of two");

  struct Slot {
    SentenceFivegramMemoKey key;
    Value value{};
    std::uint32_t generation = 0;  // live only when equal to the memo's generation
  };

  // Multiply-and-xor over the count, the ids and the token with the 32-bit FNV prime, then the
  // high bits of a 64-bit multiply, which spread the low-entropy ids over the table.
  static std::size_t Home(const SentenceFivegramMemoKey& key) {
    std::uint64_t h = static_cast<std::uint32_t>(key.count);
    for (const std::uint32_t id : key.ids)
      h = (h ^ id) * 16777619ULL;
    h = (h ^ key.token) * 16777619ULL;
    return static_cast<std::size_t>((h * 0x9E3779B97F4A7C15ULL) >> 40) & kMask;
  }

  void Clear() {
    size_ = 0;
    if (++generation_ == 0) {  // after 2^32 clears, stale stamps could come back to life
      std::fill(slots_.get(), slots_.get() + kSlots, Slot{});
      generation_ = 1;
    }
  }

  std::unique_ptr<Slot[]> slots_;
  std::size_t size_ = 0;
  std::uint32_t generation_ = 1;
};

}  // namespace tolvane::core
