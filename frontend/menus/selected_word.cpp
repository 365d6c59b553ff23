/*
 * Extracts the selected text from a text client, checking the cheap conditions on the ranges
 * before it fetches the surrounding text. The selection is read twice, before and after the fetch,
 * because the text is only meaningful for an unchanged range.
 */
#include "frontend/menus/selected_word.h"

#include <algorithm>

namespace tolvane::frontend {
namespace {

using platform::TextRange;

// Compares by subtraction, since adding location and length could wrap around and hide the
// overflow. Later sums of the two rely on this check.
bool overflows(const TextRange& range) {
  return range.length > SIZE_MAX - range.location;
}

bool isBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' ||
         c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::optional<std::u16string> TLSelectedWord(const platform::TextClient& client) {
  const TextRange selection = client.selectedRange();
  if (selection.location == platform::kTextNotFound || overflows(selection) ||
      selection.length < 1 || selection.length > kMaxSelectedWordLength)
    return std::nullopt;
  const TextRange marked = client.markedRange();
  if (marked.location != platform::kTextNotFound && marked.length != 0) {
    if (overflows(marked))
      return std::nullopt;
    const std::size_t selectionEnd = selection.location + selection.length;
    // Half-open ranges: a selection of 2 to 5 and marked text starting at 5 only touch and are
    // accepted.
    if (marked.location < selectionEnd && selection.location < marked.location + marked.length)
      return std::nullopt;
  }
  const std::optional<platform::SurroundingText> surrounding = client.surroundingText();
  // The location is checked first so that the subtraction can't wrap below zero.
  if (!surrounding || selection.location > surrounding->text.size() ||
      surrounding->text.size() - selection.location < selection.length)
    return std::nullopt;
  std::u16string word = surrounding->text.substr(selection.location, selection.length);
  if (client.selectedRange() != selection)
    return std::nullopt;
  if (std::all_of(word.begin(), word.end(), isBlank))
    return std::nullopt;
  return word;
}

}  // namespace tolvane::frontend
