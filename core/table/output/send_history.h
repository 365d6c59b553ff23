#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::core {

// What was sent to the document, one grapheme cluster an entry, and the pairing state of the
// quotation marks. Only the last `kVisibleEntries` entries are ever read.
struct SendHistory {
  static constexpr std::size_t kVisibleEntries = 20;

  std::vector<std::u16string> entries;  // oldest first; not capped
  bool singleClosed = true;             // the next single quotation mark opens
  bool doubleClosed = true;             // the next double quotation mark opens
  bool singleReverted = false;          // a Backspace has just removed a single quotation mark
  bool doubleReverted = false;          // a Backspace has just removed a double quotation mark

  // Appends each grapheme cluster of `text` as one entry.
  void Append(std::u16string_view text);
  // Records what a key passed to the application types; nothing with Control, Alt or Win.
  void AppendPassThrough(std::int32_t virtualKey, bool shift, bool control, bool alt, bool win,
                         bool capsLock);
  // Removes the last entry. Removing a quotation mark takes its pairing back, so the next mark
  // of that kind is the opposite of the one removed.
  void Backspace();
  // The next quotation mark of the kind: opening after ":" or "：", else alternating. The mark
  // is not recorded here; it reaches the history when it is committed.
  std::u16string EmitQuote(bool doubleQuote);
  std::size_t VisibleCount() const;
  // The last min(count, entries, 20) entries joined; empty for a count of 0 or less.
  std::u16string LastWord(std::int32_t count) const;
};

}  // namespace tolvane::core
