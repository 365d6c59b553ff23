#pragma once

// The isolation penalties of recent sentence texts. A decode asks for the texts of its last
// bucket; the decode of the next key asks for texts that continue them by one word, and for some
// of them again. Direct-mapped by the extendable text hash: a slot answers only for its own text,
// so a hit is always exact. A text is stored with the serial of the word end that closes it, and
// a text asked with that serial is the same without comparing it. Used by one thread at a time.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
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

  // Whether `known` is filled with what is stored for `text`, whose ExtendSentenceTextHash is
  // `hash`; `serial` is that of the word end closing the text, 0 for none.
  bool Find(std::u16string_view text, std::uint64_t hash, std::uint64_t serial,
            Known& known) const {
    const std::size_t at = SentenceTextSlot(hash, kSlots - 1);
    const Slot& slot = slots_[at];
    if (slot.hash != hash || hash == 0)
      return false;
    if ((serial == 0 || slot.serial != serial) && !HoldsText(at, text))
      return false;
    known.penalty = slot.penalty;
    known.continuable = !std::isnan(slot.closed);
    known.closed = known.continuable ? slot.closed : 0.0;
    return true;
  }

  // A text of hash 0 is not stored, since an empty slot has that hash.
  void Store(std::u16string_view text, std::uint64_t hash, std::uint64_t serial,
             const Known& known) {
    if (hash == 0)
      return;
    const std::size_t at = SentenceTextSlot(hash, kSlots - 1);
    slots_[at] = {hash, serial, known.penalty,
                  known.continuable ? known.closed : std::numeric_limits<double>::quiet_NaN()};
    texts_[at] = Keep(text);
  }

 private:
  // A power of two; holds the last buckets of the few keys whose states the next ones extend.
  static constexpr std::size_t kSlots = 32768;
  // Units of the texts kept, the latest over the oldest: those of the last few keys.
  static constexpr std::size_t kUnits = std::size_t{1} << 20;

  // What a probe reads, one slot to half a cache line.
  struct alignas(32) Slot {
    std::uint64_t hash = 0;
    std::uint64_t serial = 0;
    double penalty = 0;
    double closed = 0;  // NaN when the text is not continuable
  };
  // Where a slot's text was written, counting every unit ever written; read only when no
  // serial vouches for the text, and written without reading what it replaces.
  struct TextAt {
    std::uint64_t start = 0;
    std::uint64_t size = std::numeric_limits<std::uint64_t>::max();  // none
  };

  TextAt Keep(std::u16string_view text) {
    if (text.size() > kUnits)
      return {};
    if (written_ % kUnits + text.size() > kUnits)
      written_ += kUnits - written_ % kUnits;  // wraps around rather than splitting the text
    const TextAt kept{written_, text.size()};
    std::copy(text.begin(), text.end(),
              units_.begin() + static_cast<std::ptrdiff_t>(written_ % kUnits));
    written_ += text.size();
    return kept;
  }

  // Whether the slot's text is still kept and is `text`.
  bool HoldsText(std::size_t at, std::u16string_view text) const {
    const TextAt& kept = texts_[at];
    return kept.size == text.size() && written_ <= kept.start + kUnits &&
           SameSentenceText(std::u16string_view(units_.data() + kept.start % kUnits, kept.size),
                            text);
  }

  std::vector<Slot> slots_ = std::vector<Slot>(kSlots);
  std::vector<TextAt> texts_ = std::vector<TextAt>(kSlots);
  std::vector<char16_t> units_ = std::vector<char16_t>(kUnits);
  std::uint64_t written_ = 0;
};

}  // namespace tolvane::core
