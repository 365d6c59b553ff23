/*
 * Trimming and candidate splitting return views into the caller's text, which must outlive them;
 * the other text functions build new strings. The case functions share one path: ASCII units move
 * by a fixed offset, and the rest are decoded to a code point, looked up in a sorted table and
 * encoded again. NormalizeCode trims and lowers while FoldOrdinalCode raises to upper case without
 * trimming, so their results must not be compared with each other.
 */
#include "core/table/text/text_primitives.h"

#include <algorithm>
#include <array>

#include "core/table/text/unicode_tables.h"
#include "platform/text/utf16_code_points.h"

namespace tolvane::core {
namespace {

// The ASCII part of a case table: an ASCII code point maps only within [first, last], moved by
// `delta` (A-Z to a-z, a-z to A-Z), so codes, almost always ASCII, skip the binary search.
struct AsciiCase {
  char16_t first;
  char16_t last;
  int delta;
};
constexpr AsciiCase kAsciiLower = {u'A', u'Z', 32};
constexpr AsciiCase kAsciiUpper = {u'a', u'z', -32};

char16_t MapAscii(char16_t unit, AsciiCase ascii) {
  return unit >= ascii.first && unit <= ascii.last ? static_cast<char16_t>(unit + ascii.delta)
                                                   : unit;
}

template <std::size_t N>
std::uint32_t MapCodePoint(std::uint32_t codePoint, const std::array<CaseMapping, N>& table) {
  // lower_bound stops at the first entry not below the code point, which may belong to a larger
  // one, so equality is checked; a code point without an entry maps to itself.
  auto it = std::lower_bound(
      table.begin(), table.end(), codePoint,
      [](const CaseMapping& mapping, std::uint32_t value) { return mapping.from < value; });
  return it != table.end() && it->from == codePoint ? it->to : codePoint;
}

// Case mappings never cross the plane boundary, so the result has the input's length in units.
template <std::size_t N>
std::u16string MapCase(std::u16string_view text, const std::array<CaseMapping, N>& table,
                       AsciiCase ascii) {
  std::u16string out(text.size(), u'\0');
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] < 0x80) {
      out[i] = MapAscii(text[i], ascii);
      ++i;
      continue;
    }
    std::size_t length = 0;
    const std::uint32_t mapped = MapCodePoint(platform::CodePointAt(text, i, length), table);
    if (length == 1) {
      out[i] = static_cast<char16_t>(mapped);
    } else {
      // Encodes the mapped value as a surrogate pair: U+10428 less 0x10000 is 0x428, which gives
      // 0xD800 + 1 and 0xDC00 + 0x28, so D801 DC28.
      out[i] = static_cast<char16_t>(0xD800 + ((mapped - 0x10000) >> 10));
      out[i + 1] = static_cast<char16_t>(0xDC00 + ((mapped - 0x10000) & 0x3FF));
    }
    i += length;
  }
  return out;
}

}  // namespace

bool IsDotNetWhiteSpace(char16_t unit) {
  if (unit <= 0x00FF) {
    return (unit >= 0x0009 && unit <= 0x000D) || unit == 0x0020 || unit == 0x0085 || unit == 0x00A0;
  }
  return unit == 0x1680 || (unit >= 0x2000 && unit <= 0x200A) || unit == 0x2028 || unit == 0x2029 ||
         unit == 0x202F || unit == 0x205F || unit == 0x3000;
}

std::u16string_view TrimText(std::u16string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsDotNetWhiteSpace(text[begin]))
    ++begin;
  while (end > begin && IsDotNetWhiteSpace(text[end - 1]))
    --end;
  return text.substr(begin, end - begin);
}

std::vector<std::u16string> SplitTextLines(std::u16string_view text) {
  std::vector<std::u16string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') {
      lines.back().push_back(text[i]);
      continue;
    }
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
      ++i;
    lines.emplace_back();
  }
  return lines;
}

std::u16string StripInlineComment(std::u16string_view line) {
  std::u16string out;
  out.reserve(line.size());
  // True when the last unit copied is a backslash that is not itself escaped, so `out` cannot be
  // empty where its last unit is replaced. With two backslashes before a "#", the second clears
  // the flag: the "#" starts the comment and both backslashes stay.
  bool escaping = false;
  for (char16_t unit : line) {
    if (unit == u'#') {
      if (!escaping)
        break;
      out.back() = u'#';  // "\#" is a literal "#": the backslash just copied gives way
      escaping = false;
      continue;
    }
    out.push_back(unit);
    escaping = unit == u'\\' && !escaping;
  }
  return std::u16string(TrimText(out));
}

std::u16string LowerInvariant(std::u16string_view text) {
  return MapCase(text, LowerCaseTable, kAsciiLower);
}

std::u16string NormalizeCode(std::u16string_view text) {
  return LowerInvariant(TrimText(text));
}

std::u16string FoldOrdinalCode(std::u16string_view text) {
  return MapCase(text, OrdinalCaseTable, kAsciiUpper);
}

// Takes the same ASCII shortcut and table as FoldOrdinalCode, so both agree on a code point.
std::uint32_t FoldOrdinalCodePoint(std::uint32_t codePoint) {
  if (codePoint < 0x80)
    return MapAscii(static_cast<char16_t>(codePoint), kAsciiUpper);
  return MapCodePoint(codePoint, OrdinalCaseTable);
}

bool IsLetterUnit(char16_t unit) {
  // Finds the first range that ends at or after the unit. As the ranges ascend, no other can hold
  // it, and the check of `first` rejects a unit in the gap before it.
  auto it =
      std::lower_bound(LetterRanges.begin(), LetterRanges.end(), unit,
                       [](const LetterRange& range, char16_t value) { return range.last < value; });
  return it != LetterRanges.end() && it->first <= unit;
}

std::u16string_view CandidateDisplayText(std::u16string_view entry) {
  std::size_t separator = entry.find(kCandidateEntrySeparator);
  if (separator == std::u16string_view::npos)
    return entry;
  // An empty display part falls back to the text after the separator.
  if (separator == 0)
    return entry.substr(1);
  return entry.substr(0, separator);
}

std::u16string_view CandidateCommitText(std::u16string_view entry) {
  std::size_t separator = entry.find(kCandidateEntrySeparator);
  if (separator == std::u16string_view::npos)
    return entry;
  // An empty commit part falls back to the display text. The cut is at the first separator, so
  // later ones stay in the commit text.
  if (separator + 1 == entry.size())
    return entry.substr(0, separator);
  return entry.substr(separator + 1);
}

}  // namespace tolvane::core
