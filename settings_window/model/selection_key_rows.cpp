/*
 * Holds the ten rows as plain strings and turns recorded keys and mouse buttons into the tokens
 * they contain. Inside a row, "|" separates alternative tokens; between rows, one space does, so
 * the joined text is what the catalog parser reads back. The parser is the sole judge of validity:
 * loading, checking and adding all go through it. Removing, restoring and clearing edit the rows
 * directly.
 */
#include "settings_window/model/selection_key_rows.h"

#include <algorithm>

#include "catalog/settings/selection_key_text.h"
#include "frontend/session/selection_modifiers.h"
#include "platform/key_codes.h"

namespace tolvane::settings_window {
namespace {

constexpr char kNone[] = "None";

bool Blank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// An empty text still yields one empty part, and "1||a" yields "1", "" and "a", so callers must
// drop empty parts themselves. On the last part bar is npos, and substr cuts the oversized length
// to what is left.
std::vector<std::string> Split(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const auto bar = text.find('|', start);
    parts.emplace_back(text.substr(start, bar - start));
    if (bar == std::string_view::npos)
      return parts;
    start = bar + 1;
  }
}

// Index 0 gives "1" and index 8 gives "9"; index 9 wraps to "0", the order of the digits on the
// number row.
std::string DefaultDigit(std::size_t index) {
  return std::to_string((index + 1) % 10);
}

std::optional<std::string> NamedKeyCode(std::uint16_t code) {
  switch (code) {
    case platform::kKeyCodeReturn:
    case platform::kKeyCodeKeypadEnter:
      return "Enter";
    case platform::kKeyCodeTab:
      return "Tab";
    case platform::kKeyCodeSpace:
      return "Space";
    case platform::kKeyCodeDelete:
      return "Backspace";
    case platform::kKeyCodeEscape:
      return "Escape";
    default:
      return std::nullopt;
  }
}

// The US layout's unshifted key of a shifted symbol.
char Unshifted(char c) {
  // The two strings are parallel: the character at one position of kShifted is typed with the key
  // at the same position of kPlain, so both must be edited together. For example "!" is at
  // position 1 and gives "1", while "+" at position 10 gives "=".
  static constexpr std::string_view kShifted = ")!@#$%^&*(+<_>~{|}?:\"";
  static constexpr std::string_view kPlain = "0123456789=,-.`[\\]/;'";
  const auto at = kShifted.find(c);
  return at == std::string_view::npos ? c : kPlain[at];
}

bool TokenCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view(";=,-./`[\\]'").find(c) != std::string_view::npos;
}

}  // namespace

SelectionKeyRows::SelectionKeyRows(std::string_view text) {
  load(text);
}

void SelectionKeyRows::load(std::string_view text) {
  auto groups = catalog::TLSelectionKeyGroups(text);
  if (!groups)
    groups = catalog::TLSelectionKeyGroups("1234567890");
  // The copy does not check the room in rows_, so the parser must return no more than ten groups.
  std::copy(groups->begin(), groups->end(), rows_.begin());
}

std::string SelectionKeyRows::text() const {
  std::string text;
  for (const auto& row : rows_) {
    if (!text.empty())
      text += ' ';
    // A blank row must still be written as a word, because otherwise the following rows would move
    // up one place when the text is parsed again.
    text += Blank(row) ? std::string(kNone) : row;
  }
  return text;
}

bool SelectionKeyRows::valid() const {
  return catalog::TLSelectionKeyGroups(text()).has_value();
}

// Tries the token on a copy and checks the text of all ten rows, since a clash may lie in another
// row. With row "1", the token "a" gives the trial row "1|a", which is stored only if the whole
// text parses.
bool SelectionKeyRows::add(std::size_t index, std::string_view token) {
  const std::string& current = rows_[index];
  std::string added =
      Blank(current) || current == kNone ? std::string(token) : current + "|" + std::string(token);
  SelectionKeyRows trial = *this;
  trial.rows_[index] = added;
  if (!trial.valid())
    return false;
  rows_[index] = std::move(added);
  return true;
}

std::vector<std::string> SelectionKeyRows::keys(std::size_t index) const {
  std::vector<std::string> keys = Split(rows_[index]);
  std::erase_if(keys, [](const std::string& key) { return key.empty() || key == kNone; });
  return keys;
}

// Rebuilds the row from keys(), so positions count the filtered keys, not the raw parts. Removing
// position 0 of "1|a" leaves "a"; a position past the end removes no key.
void SelectionKeyRows::remove(std::size_t index, std::size_t position) {
  std::vector<std::string> keys = this->keys(index);
  if (position < keys.size())
    keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(position));
  std::string row;
  for (const auto& key : keys)
    row += (row.empty() ? "" : "|") + key;
  rows_[index] = row.empty() ? std::string(kNone) : row;
}

void SelectionKeyRows::restoreDefault(std::size_t index) {
  rows_[index] = DefaultDigit(index);
}

void SelectionKeyRows::restoreAllDefaults() {
  for (std::size_t i = 0; i < kSelectionRowCount; ++i)
    restoreDefault(i);
}

void SelectionKeyRows::clearAll() {
  rows_.fill(kNone);
}

std::optional<std::string> TLSelectionRecordingToken(const platform::KeyEvent& event) {
  if (event.type != platform::KeyEventType::kKeyDown || event.isRepeat)
    return std::nullopt;
  const char16_t character =
      event.charactersIgnoringModifiers.size() == 1 ? event.charactersIgnoringModifiers[0] : 0;
  // A key without a character of its own (function, keypad, navigation) by its virtual key.
  if (auto named = catalog::TLSelectionTokenForKey(
          frontend::TLNativeSelectionVirtualKey(event.keyCode, character)))
    return named;
  if (auto named = NamedKeyCode(event.keyCode))
    return named;
  constexpr std::uint32_t kCommandKeys =
      platform::kModifierControl | platform::kModifierOption | platform::kModifierCommand;
  // The range test has to precede the narrowing to char, which would otherwise turn a wider
  // character into an unrelated one.
  if ((event.modifierFlags & kCommandKeys) != 0 || character == 0 || character > 0x7f)
    return std::nullopt;
  char c = static_cast<char>(character);
  // Capitals are folded with or without Shift, so Caps Lock does not change the token.
  if (c >= 'A' && c <= 'Z')
    c = static_cast<char>(c - 'A' + 'a');
  if (event.modifierFlags & platform::kModifierShift)
    c = Unshifted(c);
  if (!TokenCharacter(c))
    return std::nullopt;
  return std::string(1, c);
}

std::optional<std::string> TLSelectionButtonToken(unsigned button) {
  switch (button) {
    case 1:
      return "LButton";
    case 2:
      return "MButton";
    case 3:
      return "RButton";
    case 8:
      return "XButton1";
    case 9:
      return "XButton2";
    default:
      return std::nullopt;
  }
}

}  // namespace tolvane::settings_window
