#include "platform/linux/ibus/code_point_offsets.h"

#include <algorithm>

#include "platform/text/utf16_code_points.h"
#include "platform/text/utf8.h"

namespace tolvane::platform::linux_ibus {
namespace {

// Length in units of the code point starting at `at`.
std::size_t pointLength(std::u16string_view text, std::size_t at) {
  std::size_t length = 0;
  CodePointAt(text, at, length);
  return length;
}

// The byte offset `points` code points on from byte `from` of UTF-8 `text`, clamped to its end;
// `passed` is set to the code points gone past.
std::size_t advanceCodePoints(std::string_view text, std::size_t from, std::size_t points,
                              std::size_t& passed) {
  std::size_t at = from;
  for (passed = 0; passed < points && at < text.size(); ++passed) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
      ++at;
  }
  return at;
}

}  // namespace

std::size_t UnitsForCodePoints(std::u16string_view text, std::size_t points) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < points && at < text.size(); ++i)
    at += pointLength(text, at);
  return at;
}

std::optional<std::size_t> CodePointsForUnits(std::u16string_view text, std::size_t units) {
  if (units > text.size())
    return std::nullopt;
  std::size_t at = 0;
  std::size_t points = 0;
  while (at < units) {
    at += pointLength(text, at);
    ++points;
  }
  if (at != units)
    return std::nullopt;
  return points;
}

std::size_t CountCodePoints(std::u16string_view text) {
  return *CodePointsForUnits(text, text.size());
}

std::u16string Utf16FromUtf8(std::string_view text) {
  return DecodeStrictUtf8(text).value_or(std::u16string());
}

// The text is read once, as far as the end of the part.
SurroundingText SurroundingNear(std::string_view text, std::size_t caret, std::size_t anchor,
                                std::size_t reach) {
  const std::size_t low = std::min(caret, anchor);
  const std::size_t high = std::max(caret, anchor);
  const std::size_t first = low > reach ? low - reach : 0;
  std::size_t before = 0;
  const std::size_t begin = advanceCodePoints(text, 0, first, before);
  std::size_t within = 0;
  const std::size_t end = advanceCodePoints(text, begin, high - first + reach, within);
  // The text ended first: a caret or anchor past its end stands at the end.
  const std::size_t points = before + within;
  if (high > points)
    return SurroundingNear(text, std::min(caret, points), std::min(anchor, points), reach);
  SurroundingText near;
  near.text = Utf16FromUtf8(text.substr(begin, end - begin));
  near.caret = UnitsForCodePoints(near.text, caret - first);
  near.anchor = UnitsForCodePoints(near.text, anchor - first);
  return near;
}

}  // namespace tolvane::platform::linux_ibus
