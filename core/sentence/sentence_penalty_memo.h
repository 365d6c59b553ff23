#pragma once

// The isolation penalties of recent sentence texts. A decode asks for the texts of its last
// bucket; the decode of the next key asks for most of them again, and for texts that continue
// them by one word. Direct-mapped by the extendable text hash: a slot answers only for its own
// text, so a hit is always exact. Used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/sentence/sentence_beam_state.h"

namespace tolvane::core {

class SentencePenaltyMemo {
 public:
  struct Known {
    double penalty = 0;
    double closed = 0;         // the sum over all clusters but the last, when continuable
    bool continuable = false;  // a text of single-unit clusters, which longer texts continue
  };

  // What is stored for `text`, whose ExtendSentenceTextHash is `hash`, or null.
  const Known* Find(std::u16string_view text, std::uint64_t hash) const {
    const std::size_t at = SentenceTextSlot(hash, kSlots - 1);
    if (hashes_[at] != hash || !used_[at])
      return nullptr;
    const Slot& slot = slots_[at];
    return SameSentenceText(slot.text, text) ? &slot.known : nullptr;
  }

  void Store(std::u16string_view text, std::uint64_t hash, const Known& known) {
    const std::size_t at = SentenceTextSlot(hash, kSlots - 1);
    Slot& slot = slots_[at];
    slot.text.assign(text);  // reuses the slot's storage
    slot.known = known;
    hashes_[at] = hash;
    used_[at] = true;
  }

 private:
  // A power of two; holds the last buckets of the few keys whose states the next ones extend.
  static constexpr std::size_t kSlots = 32768;

  struct Slot {
    std::u16string text;
    Known known;
  };

  // The hashes apart from the slots, so that a miss reads only a small, dense table.
  std::vector<std::uint64_t> hashes_ = std::vector<std::uint64_t>(kSlots);
  std::vector<bool> used_ = std::vector<bool>(kSlots);
  std::vector<Slot> slots_ = std::vector<Slot>(kSlots);
};

}  // namespace tolvane::core
