#pragma once

// The isolation penalties of recent sentence texts. A decode asks for the texts of its last
// buckets, and the decode of the next key asks for most of them again. Direct-mapped: a slot
// answers only for its own text, so a hit is always exact. Used by one thread at a time.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/sentence/sentence_lexicon.h"

namespace tolvane::core {

class SentencePenaltyMemo {
 public:
  // The penalty stored for `text`, or null.
  const double* Find(std::u16string_view text) const {
    const Slot& slot = slots_[SlotOf(text)];
    return slot.used && slot.text == text ? &slot.penalty : nullptr;
  }

  void Store(std::u16string_view text, double penalty) {
    Slot& slot = slots_[SlotOf(text)];
    slot.text.assign(text);  // reuses the slot's storage
    slot.penalty = penalty;
    slot.used = true;
  }

 private:
  static constexpr std::size_t kSlots = 4096;  // a power of two

  struct Slot {
    std::u16string text;
    double penalty = 0;
    bool used = false;
  };

  static std::size_t SlotOf(std::u16string_view text) {
    return SentenceTextHash{}(text) & (kSlots - 1);
  }

  std::vector<Slot> slots_ = std::vector<Slot>(kSlots);
};

}  // namespace tolvane::core
