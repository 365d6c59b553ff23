#pragma once

// One request from the main thread to a sentence host's worker: a key, a selection or a switch.

#include <cstdint>
#include <optional>
#include <string>

namespace tolvane::sentence_host {

struct SentenceKey {
  // Windows virtual-key code (space 32, Escape 27, Backspace 8, Tab 9, ";" 186 ...); 0 for none.
  int32_t virtualKey = 0;
  bool shift = false;
  // Commit the raw code as literal text (Caps Lock, or the client asked for the composition).
  bool literal = false;
  // Candidate to select on the current page; -1 for none.
  int32_t selection = -1;
  // Text of a key without a virtual-key code (no control characters).
  std::u16string text;
  // Input mode switch: -1 none, 0 English, 1 Chinese.
  int32_t chinese = -1;
  // Text typed in English mode while the host was busy, committed behind the pending work.
  std::optional<std::u16string> englishText;
  // Character set switch: -1 none, 1 common characters, 0 all characters.
  int32_t characterSet = -1;
  // A Chinese punctuation key for the current shift state.
  bool punctuation = false;
  // Completes a request of the client; the session counts such keys until their update arrives.
  bool completion = false;
  // The key went to the application; the back end only records it and produces no update.
  bool observeOnly = false;
  // Characters of a shifted letter key.
  std::u16string characters;
};

// Only a key that keeps input can leave typed text behind that a dying host would lose.
inline bool KeepsInput(const SentenceKey& key) {
  return !key.observeOnly && key.characterSet < 0;
}

}  // namespace tolvane::sentence_host
