#pragma once

// Text functions shared by every engine. Text is UTF-16; functions are pure and thread-safe.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::core {

// Separates display text from commit text inside a stored candidate entry.
inline constexpr char16_t kCandidateEntrySeparator = u'\u001E';

// True for the single-unit members of the Unicode White_Space set (not U+200B, not U+FEFF).
bool IsDotNetWhiteSpace(char16_t unit);

// A view into `text` without leading and trailing white space. Never allocates.
std::u16string_view TrimText(std::u16string_view text);

// The line before its first unescaped "#", trimmed; "\#" stands for a literal "#", and any
// other backslash is kept for later escape decoding.
std::u16string StripInlineComment(std::u16string_view line);

// The lines of `text`, cut at CR LF, lone CR and LF. A text that ends with a line break ends
// with an empty line; an empty text is one empty line.
std::vector<std::u16string> SplitTextLines(std::u16string_view text);

// Maps every code point through LowerCaseTable (lengths in units are preserved).
std::u16string LowerInvariant(std::u16string_view text);

// TrimText, then LowerInvariant: the form in which codes are stored and looked up.
std::u16string NormalizeCode(std::u16string_view text);

// Maps every code point through OrdinalCaseTable, for case-insensitive code comparison.
std::u16string FoldOrdinalCode(std::u16string_view text);

// Unit offsets of the start of every extended grapheme cluster (UAX #29 without GB9c).
// Empty for an empty text, else begins with 0.
std::vector<std::uint64_t> TextElementStarts(std::u16string_view text);

// The number of clusters TextElementStarts would give, without building the list.
std::uint64_t TextElementCount(std::u16string_view text);

// Cluster class of a code point (GraphemeClass), by binary search over GraphemeRanges.
std::uint32_t GraphemeClassOf(std::uint32_t codePoint);

// The simple uppercase of a code point under OrdinalCaseTable (itself when it has none).
std::uint32_t FoldOrdinalCodePoint(std::uint32_t codePoint);

// True when the unit lies in one of the LetterRanges (Han characters are letters).
bool IsLetterUnit(char16_t unit);

// The display text of a candidate entry "display U+001E commit"; the whole entry when it has no
// separator. Views point into `entry`; neither function allocates.
std::u16string_view CandidateDisplayText(std::u16string_view entry);

// The commit text of a candidate entry; the whole entry when it has no separator.
std::u16string_view CandidateCommitText(std::u16string_view entry);

}  // namespace tolvane::core
