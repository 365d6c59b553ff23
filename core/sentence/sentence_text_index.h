#pragma once

// The positions of a bucket's states by text, in one flat table: open addressing on the text
// hash, each slot holding a hash and a position, so that neither texts nor nodes are copied and
// a probe past other texts reads no state. The texts are compared in the states themselves.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/sentence/sentence_beam_state.h"

namespace tolvane::core {

class SentenceTextIndex {
 public:
  static constexpr std::size_t kNone = ~std::size_t{0};

  bool empty() const { return count_ == 0; }
  // Forgets every position, keeping the table.
  void clear() {
    std::fill(slots_.begin(), slots_.end(), Slot{});
    count_ = 0;
  }

  // The position whose text, as `textAt(position)` gives it, is `text` of hash `hash`; kNone
  // when there is none.
  template <class TextAt>
  std::size_t Find(std::uint64_t hash, std::u16string_view text, const TextAt& textAt) const {
    if (slots_.empty())
      return kNone;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = SentenceTextSlot(hash, mask); slots_[slot].position != 0;
         slot = (slot + 1) & mask) {
      const Slot& held = slots_[slot];
      if (held.hash == hash && SameSentenceText(textAt(held.position - 1), text))
        return held.position - 1;
    }
    return kNone;
  }

  // Adds the position of a text that Find does not know.
  void Insert(std::uint64_t hash, std::size_t position) {
    if ((count_ + 1) * 2 > slots_.size())
      Grow();
    Place({hash, position + 1});
    ++count_;
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::size_t position = 0;  // one more than the state's position; 0 for a free slot
  };

  static constexpr std::size_t kFirstSlots = 16;

  void Place(const Slot& entry) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = SentenceTextSlot(entry.hash, mask);
    while (slots_[slot].position != 0)
      slot = (slot + 1) & mask;
    slots_[slot] = entry;
  }

  void Grow() {
    std::vector<Slot> old(std::max(kFirstSlots, slots_.size() * 2));
    old.swap(slots_);
    for (const Slot& entry : old) {
      if (entry.position != 0)
        Place(entry);
    }
  }

  std::vector<Slot> slots_;  // a power of two in size
  std::size_t count_ = 0;
};

}  // namespace tolvane::core
