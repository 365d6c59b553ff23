#pragma once

// The rows of the selection-key editor: ten texts, one per candidate, edited by recording,
// deleting and restoring keys. The editor saves them on its own, apart from the draft.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_event.h"

namespace tolvane::settings_window {

inline constexpr std::size_t kSelectionRowCount = 10;

class SelectionKeyRows {
 public:
  // The groups of `text`, or of "1234567890" when it is not a valid selection-key text.
  explicit SelectionKeyRows(std::string_view text);

  const std::string& row(std::size_t index) const { return rows_[index]; }
  void setRow(std::size_t index, std::string text) { rows_[index] = std::move(text); }
  // The rows joined by single spaces, an empty row counted as "None".
  std::string text() const;
  bool valid() const;

  // Adds a recorded token to a row; a row that is "None" or blank becomes the token alone.
  // Refused (rows unchanged) when the text would then be invalid, such as a key bound twice.
  bool add(std::size_t index, std::string_view token);
  // The keys of a row that the delete menu offers.
  std::vector<std::string> keys(std::size_t index) const;
  // Removes the key at `position` of keys(index); an emptied row becomes "None".
  void remove(std::size_t index, std::size_t position);
  // Row i becomes the digit of (i + 1) mod 10.
  void restoreDefault(std::size_t index);
  void restoreAllDefaults();
  void clearAll();
  void load(std::string_view text);

 private:
  std::array<std::string, kSelectionRowCount> rows_;
};

// The token one key press gives while recording a selection key, or nothing (refused).
// Modifier keys are recorded through the side tracker (frontend/session/selection_modifiers.h).
std::optional<std::string> TLSelectionRecordingToken(const platform::KeyEvent& event);

// The token of a mouse button press: 1 left, 2 middle, 3 right, 8 and 9 the side buttons.
std::optional<std::string> TLSelectionButtonToken(unsigned button);

}  // namespace tolvane::settings_window
