#pragma once

// Asks the client document where the caret is, in window-system points. Clients differ in what
// they answer: the rectangle of an empty range at the caret, the rectangle of the character
// before it, or only a line-height rectangle. Each answer is checked before it is used, and a
// client that throws counts as one that could not answer.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "frontend/candidates/device_rect.h"

namespace tolvane {

struct TextRange {
  std::uint64_t location = 0;
  std::uint64_t length = 0;
  bool operator==(const TextRange&) const = default;
};

inline constexpr std::uint64_t kTextRangeNotFound = INT64_MAX;

struct CharacterRect {
  PointRect rect;
  TextRange actualRange;  // the range the rectangle really covers
};

struct CharacterAttributes {
  PointRect lineRect;  // the line-height rectangle at the index
  // The text orientation attribute: true for horizontal text; empty when the client gives none.
  std::optional<bool> horizontal;
  // Offset in points of a unit index when the text is laid out as one line in the client's
  // font; empty when the client names no font.
  std::function<double(std::u16string_view text, std::size_t index)> measure;
};

// What a client document can be asked about its text. Every call may throw.
class CandidateCaretClient {
 public:
  virtual ~CandidateCaretClient() = default;
  // Empty when the client does not answer range questions at all.
  virtual std::optional<TextRange> markedRange() = 0;
  virtual std::optional<CharacterRect> firstRectForRange(const TextRange& range) = 0;
  virtual std::optional<CharacterAttributes> attributesAt(std::uint64_t index) = 0;
};

// The caret at unit `caret` of the preedit; a rectangle that is not usable (isUsableCaretRect)
// makes the caller hide the window.
PointRect TLCandidateDocumentCaret(CandidateCaretClient& client, std::u16string_view preedit,
                                   std::uint64_t caret);

// The client's first rectangle for the range, or the zero rectangle when the client reports a
// different actual range, cannot answer or throws.
PointRect TLCandidateRangeRect(CandidateCaretClient& client, const TextRange& range);

// Some clients report the caret one line away from the text: moves it down by its own height
// when the first character of the marked text sits exactly one line below the reported line.
PointRect TLCandidateAlignDocumentLine(CandidateCaretClient& client, const PointRect& caret,
                                       const TextRange& markedRange, std::u16string_view preedit);

}  // namespace tolvane
