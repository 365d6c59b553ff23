#pragma once

// One published state of a sentence composition, offered by the host to the main thread.

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tolvane::sentence_host {

struct SentenceUpdate {
  // Delivery number given by the host when it publishes: 1, 2, 3 ... per host.
  uint64_t sequence = 0;
  // Copied from the key's `completion`.
  bool completion = false;
  // The whole raw code after the key.
  std::u16string raw;
  // Marked text to show; absent means show `raw`.
  std::optional<std::u16string> display;
  std::vector<std::u16string> candidates;
  // Per candidate, the candidate entry it was made from; may be empty.
  std::vector<std::u16string> identities;
  std::vector<std::u16string> annotations;
  std::vector<std::u16string> splitAnnotations;
  std::vector<std::u16string> combinedAnnotations;
  // Per candidate: its annotation shows even when annotations are switched off.
  std::vector<bool> immediateAnnotations;
  uint64_t pageIndex = 0;
  uint64_t highlightedIndex = 0;
  bool hasNextPage = false;
  std::optional<std::u16string> commitText;
  // Hands the committed sentence's learning events over; false when the queue refused them.
  std::function<bool()> learningHandOff;
  // The last learning-journal write failure, null when none.
  std::function<std::exception_ptr()> learningError;
  std::u16string runtimeStatus;
  // The key failed to apply and the composition was restored; the session beeps.
  bool failed = false;
  // Delete the selection or the text element before the caret before writing.
  bool deleteBefore = false;
  // Only refreshes the display and the mode.
  bool refresh = false;
  // Candidates are still being decoded or re-ranked.
  bool decodePending = false;
  // Input mode the back end now runs in: -1 unchanged, 0 English, 1 Chinese.
  int32_t confirmedChinese = -1;
  // For a provisional update: whether it still matches the back end's current state. Called on
  // the main thread under the host's lock, which keeps the back end alive meanwhile; it must
  // not block (it reads an atomic generation, say).
  std::function<bool()> stillCurrent;
};

}  // namespace tolvane::sentence_host
