/*
 * Reads exact ranges from the client's surrounding text and, on top of that, searches backwards
 * for the text element ending at a position. The search prepends chunks until the element's start
 * can no longer depend on text further left.
 */
#include "frontend/sentence_session/document_text.h"

#include <algorithm>

#include "core/table/text/text_primitives.h"

namespace tolvane::frontend {
namespace {

constexpr std::size_t kGraphemeChunk = 8;
constexpr char16_t kZeroWidthJoiner = 0x200D;

// Matches the surrogate pairs D83C DDE6 to D83C DDFF, U+1F1E6 to U+1F1FF.
bool IsRegionalIndicatorAt(std::u16string_view text, std::size_t at) {
  return at + 1 < text.size() && text[at] == 0xD83C && text[at + 1] >= 0xDDE6 &&
         text[at + 1] <= 0xDDFF;
}

// Flags pair up from the left, so a run of regional indicators that reaches the start of what
// was read may pair differently once more text is known.
bool RegionalRunReachesStart(std::u16string_view text, std::size_t start) {
  if (!IsRegionalIndicatorAt(text, start))
    return false;
  while (start >= 2 && IsRegionalIndicatorAt(text, start - 2))
    start -= 2;
  return start == 0;
}

}  // namespace

std::optional<std::u16string> TLExactDocumentText(const platform::TextClient& client,
                                                  platform::TextRange range) {
  if (range.location == platform::kTextNotFound)
    return std::nullopt;
  const std::optional<platform::SurroundingText> around = client.surroundingText();
  // Subtracting after the location test avoids the overflow that location + length could cause.
  if (!around || range.location > around->text.size() ||
      range.length > around->text.size() - range.location) {
    return std::nullopt;
  }
  return around->text.substr(range.location, range.length);
}

platform::TextRange TLPreviousGrapheme(const platform::TextClient& client, std::size_t position) {
  std::size_t chunk = std::min(position, kGraphemeChunk);
  std::size_t readEnd = position;
  std::u16string text;
  while (chunk > 0 && readEnd > 0) {
    const std::size_t size = std::min(chunk, readEnd);
    const std::size_t readStart = readEnd - size;
    const std::optional<std::u16string> read = TLExactDocumentText(client, {readStart, size});
    if (!read) {
      // A refused read is retried at half the size, 8, 4, 2, 1, and at 0 the search gives up.
      chunk /= 2;
      continue;
    }
    text.insert(0, *read);
    const std::size_t start = core::TextElementStarts(text).back();
    // A start at 0 or after a joiner may belong to a longer element. From position 20, reading 12
    // to 20 with a start at 3 returns location 15, length 5.
    const bool decided = readStart == 0 || (start > 0 && text[start - 1] != kZeroWidthJoiner &&
                                            !RegionalRunReachesStart(text, start));
    if (decided)
      return {readStart + start, text.size() - start};
    readEnd = readStart;
  }
  return {};
}

}  // namespace tolvane::frontend
