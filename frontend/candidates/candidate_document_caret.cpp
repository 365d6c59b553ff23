/*
 * Finds the caret by trying the client's answers from most to least exact: the empty range at the
 * caret, the right edge of the cluster before it, the line rectangle at the caret, and finally the
 * line rectangle of index 0 shifted by measured text width. The first two need a valid marked
 * range, and their result is corrected for clients that report one line off. Queries go through a
 * wrapper that turns exceptions into empty answers, so a failure just leads to the next attempt.
 */
#include "frontend/candidates/candidate_document_caret.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/table/text/text_primitives.h"

namespace tolvane {
namespace {

bool isFiniteRect(const PointRect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
         std::isfinite(r.height);
}

// A client that throws counts as one that could not answer.
template <typename Query>
auto ask(Query query) -> decltype(query()) {
  try {
    return query();
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<CharacterAttributes> attributesAt(CandidateCaretClient& client, std::uint64_t index) {
  return ask([&] { return client.attributesAt(index); });
}

// The marked range, when it is a real, non-empty range that holds the caret.
std::optional<TextRange> usableMarkedRange(CandidateCaretClient& client, std::uint64_t caret) {
  std::optional<TextRange> marked = ask([&] { return client.markedRange(); });
  if (!marked || marked->location == kTextRangeNotFound || marked->length == kTextRangeNotFound)
    return std::nullopt;
  // The subtraction tests for overflow without causing it. Together with the caret check, it makes
  // location + caret safe to compute for the callers.
  if (marked->length == 0 || marked->location > UINT64_MAX - marked->length ||
      caret > marked->length) {
    return std::nullopt;
  }
  return marked;
}

// Start of the cluster that ends exactly at `end`, or none when `end` splits a cluster.
std::optional<std::uint64_t> clusterEndingAt(std::u16string_view text, std::uint64_t end) {
  std::vector<std::uint64_t> starts = core::TextElementStarts(text);
  auto next = std::upper_bound(starts.begin(), starts.end(), end - 1);
  std::uint64_t clusterEnd = next == starts.end() ? text.size() : *next;
  if (next == starts.begin() || clusterEnd != end)
    return std::nullopt;
  return *(next - 1);
}

// The rectangle of the empty range at the caret, when the client answers it exactly.
std::optional<PointRect> emptyRangeCaret(CandidateCaretClient& client, std::uint64_t at) {
  TextRange range{at, 0};
  std::optional<CharacterRect> r = ask([&] { return client.firstRectForRange(range); });
  if (!r || r->actualRange != range || !isFiniteRect(r->rect))
    return std::nullopt;
  // A caret is at most one point wide; a wider rectangle is taken as a character's box and
  // rejected, as is one less than a point high.
  if (r->rect.width < 0 || r->rect.width > 1 || r->rect.height < 1)
    return std::nullopt;
  return r->rect;
}

// A caret at the right edge of the character before it.
std::optional<PointRect> trailingEdgeCaret(CandidateCaretClient& client,
                                           std::u16string_view preedit, const TextRange& marked,
                                           std::uint64_t i) {
  if (i == 0)
    return std::nullopt;
  std::optional<std::uint64_t> start = clusterEndingAt(preedit, i);
  if (!start)
    return std::nullopt;
  // The cluster's offsets count from the preedit's start, so the marked location is added to get
  // document positions.
  PointRect r = TLCandidateRangeRect(client, {marked.location + *start, i - *start});
  double right = r.x + r.width;
  // Zero width also covers the zero rectangle that a failed query returns. The negated height test
  // rejects NaN as well.
  if (r.width == 0 || !(r.height >= 1) || !std::isfinite(r.height) || !std::isfinite(right) ||
      !std::isfinite(r.y)) {
    return std::nullopt;
  }
  return PointRect{right, r.y, 0, r.height};
}

bool hasLineBreak(std::u16string_view text) {
  return text.find_first_of(u"\r\n\u0085\u2028\u2029") != std::u16string_view::npos;
}

// The line-height rectangle of character 0, moved along the line to the caret when the client's
// font lets us measure the preedit.
PointRect lineStartCaret(CandidateCaretClient& client, std::u16string_view preedit,
                         std::uint64_t i) {
  std::optional<CharacterAttributes> first = attributesAt(client, 0);
  if (!first)
    return {};
  PointRect rect = first->lineRect;
  // The measurement assumes a single horizontal line, so unknown orientation or a line break
  // leaves the rectangle at the line start.
  if (!isUsableCaretRect(rect) || !first->measure || first->horizontal != true ||
      hasLineBreak(preedit)) {
    return rect;
  }
  std::optional<double> dx = ask([&]() -> std::optional<double> {
    // Subtracting the offset of index 0 leaves just the distance from the line start to the caret.
    return first->measure(preedit, i) - first->measure(preedit, 0);
  });
  if (dx && std::isfinite(*dx))
    rect.x += *dx;
  return rect;
}

}  // namespace

PointRect TLCandidateRangeRect(CandidateCaretClient& client, const TextRange& range) {
  std::optional<CharacterRect> r = ask([&] { return client.firstRectForRange(range); });
  if (!r || r->actualRange != range)
    return {};
  return r->rect;
}

PointRect TLCandidateDocumentCaret(CandidateCaretClient& client, std::u16string_view preedit,
                                   std::uint64_t caret) {
  // A caret beyond the preedit counts as being at its end.
  std::uint64_t i = std::min<std::uint64_t>(caret, preedit.size());
  if (!preedit.empty()) {
    if (std::optional<TextRange> marked = usableMarkedRange(client, i)) {
      std::optional<PointRect> found = emptyRangeCaret(client, marked->location + i);
      if (!found)
        found = trailingEdgeCaret(client, preedit, *marked, i);
      if (found)
        return TLCandidateAlignDocumentLine(client, *found, *marked, preedit);
    }
  }
  std::optional<CharacterAttributes> here = attributesAt(client, i);
  PointRect rect = here ? here->lineRect : PointRect{};
  // At index 0 the fallback would ask the same question again, so the answer is returned even when
  // it is unusable.
  if (i == 0 || isUsableCaretRect(rect))
    return rect;
  return lineStartCaret(client, preedit, i);
}

PointRect TLCandidateAlignDocumentLine(CandidateCaretClient& client, const PointRect& caret,
                                       const TextRange& markedRange, std::u16string_view preedit) {
  std::optional<CharacterAttributes> first = attributesAt(client, 0);
  // Unlike the measuring fallback, an unknown orientation is accepted here; only text reported as
  // not horizontal is left alone.
  if (!first || !isUsableCaretRect(first->lineRect) || first->horizontal == false)
    return caret;
  const PointRect& line = first->lineRect;
  std::vector<std::uint64_t> starts = core::TextElementStarts(preedit);
  // Length of the first cluster, or of the whole preedit when it has no second one.
  std::uint64_t n = starts.size() > 1 ? starts[1] : preedit.size();
  if (n > markedRange.length)
    return caret;
  PointRect r = TLCandidateRangeRect(client, {markedRange.location, n});
  // The character's bottom edge lies on the line's top edge.
  bool oneLineOff = r.height > 1 && std::abs(r.x - line.x) <= 1 &&
                    std::abs(r.height - line.height) <= 1 &&
                    std::abs(line.y - (r.y + r.height)) <= 1 &&
                    std::abs(r.y + r.height - (line.y + line.height)) > 1;
  if (!oneLineOff)
    return caret;
  return {caret.x, caret.y + caret.height, caret.width, caret.height};
}

}  // namespace tolvane
