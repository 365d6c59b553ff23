/*
 * Finds the words that can start at one position of a raw sentence code, and holds the helpers
 * that normalize the code and read the rank suffix behind a word. SentenceEdges tries each code
 * length of the lexicon, looks the folded piece up, lets PieceEnd decide where the word ends and
 * which rank it asks for, and then filters the candidates. A rank of 0 or less means that no
 * candidate was picked explicitly. Positions refer to the code as passed in; SentenceEdges does
 * not normalize it itself.
 */
#include "core/sentence/sentence_edges.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>

#include "core/table/text/text_primitives.h"

namespace tolvane::core {

// The ranges must stay ascending and disjoint, because IsDecimalDigitUnit finds them by binary
// search on their last unit.
const std::array<DigitRange, kDigitRangesSize> DigitRanges = {{
    {0x0030, 0x0039}, {0x0660, 0x0669}, {0x06F0, 0x06F9}, {0x07C0, 0x07C9}, {0x0966, 0x096F},
    {0x09E6, 0x09EF}, {0x0A66, 0x0A6F}, {0x0AE6, 0x0AEF}, {0x0B66, 0x0B6F}, {0x0BE6, 0x0BEF},
    {0x0C66, 0x0C6F}, {0x0CE6, 0x0CEF}, {0x0D66, 0x0D6F}, {0x0DE6, 0x0DEF}, {0x0E50, 0x0E59},
    {0x0ED0, 0x0ED9}, {0x0F20, 0x0F29}, {0x1040, 0x1049}, {0x1090, 0x1099}, {0x17E0, 0x17E9},
    {0x1810, 0x1819}, {0x1946, 0x194F}, {0x19D0, 0x19D9}, {0x1A80, 0x1A89}, {0x1A90, 0x1A99},
    {0x1B50, 0x1B59}, {0x1BB0, 0x1BB9}, {0x1C40, 0x1C49}, {0x1C50, 0x1C59}, {0xA620, 0xA629},
    {0xA8D0, 0xA8D9}, {0xA900, 0xA909}, {0xA9D0, 0xA9D9}, {0xA9F0, 0xA9F9}, {0xAA50, 0xAA59},
    {0xABF0, 0xABF9}, {0xFF10, 0xFF19},
}};

namespace {

constexpr char16_t kBackquote = u'`';
constexpr char16_t kSpaceMark = u'_';

bool IsAsciiDigit(char16_t unit) {
  return unit >= u'0' && unit <= u'9';
}
bool IsAsciiLower(char16_t unit) {
  return unit >= u'a' && unit <= u'z';
}

// A rank suffix of decimal digits starting at `at`.
std::pair<std::uint64_t, std::int32_t> ReadDigitRank(std::u16string_view raw, std::uint64_t at) {
  std::uint64_t end = at;
  while (end < raw.size() && IsDecimalDigitUnit(raw[end]))
    ++end;
  const std::u16string_view digits = raw.substr(at, end - at);
  // A lone "0" asks for the tenth candidate. Other numbers are read as written: "05" gives 5, and
  // "00" gives 0, which counts as no rank.
  if (digits == u"0")
    return {end, 10};
  std::uint64_t value = 0;
  // All digits are checked before the value is built, so a non-ASCII digit is reported even when
  // the number would also overflow.
  for (const char16_t unit : digits) {
    if (!IsAsciiDigit(unit))
      throw std::invalid_argument("Non-ASCII sentence rank");
  }
  for (const char16_t unit : digits) {
    value = value * 10 + static_cast<std::uint64_t>(unit - u'0');
    // Checking after each digit keeps the value far below the 64-bit limit, however long the digit
    // run is.
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
      throw std::overflow_error("Sentence rank overflow");
    }
  }
  return {end, static_cast<std::int32_t>(value)};
}

bool BlocksWordStart(char16_t unit) {
  return unit == u'/' || unit == u';' || unit == u'[';
}

// Whether the candidate is offered by an edge without a rank suffix.
bool OfferedWithoutRank(const SentenceLexiconCandidate& candidate, bool whole, bool longCode) {
  // Without a rank, the first candidate is offered, as is every candidate of a word that covers
  // the whole code; a long code also offers its one-token candidates.
  return candidate.rank == 1 || whole || (longCode && candidate.tokens.size() == 1);
}

// {end, rank} of the piece of `length` units at `start` with what follows it; none when the
// piece cannot be a word here: "_" picks the first candidate of a one-letter code in single-code
// space mode only, and in that mode a one-unit piece needs a rank.
std::optional<std::pair<std::uint64_t, std::int32_t>> PieceEnd(std::u16string_view raw,
                                                               std::uint64_t start,
                                                               std::uint64_t length,
                                                               bool singleCodeSpace) {
  const std::uint64_t end = start + length;
  if (end < raw.size() && raw[end] == kSpaceMark) {
    if (!singleCodeSpace || length != 1 || !IsAsciiLower(raw[start]))
      return std::nullopt;
    // The end lies behind the letter and its mark: "a_" at 0 gives {2, 1}, while "ab_" gives none.
    return std::pair<std::uint64_t, std::int32_t>{start + 2, 1};
  }
  const auto suffix = ReadSentenceCodeSuffix(raw, end);
  if (singleCodeSpace && length == 1 && suffix.second <= 0)
    return std::nullopt;
  return suffix;
}

// A default stop token never reports a request, so callers that pass {} cannot be canceled here.
void CheckStop(const std::stop_token& stop) {
  if (stop.stop_requested())
    throw std::runtime_error("Sentence decode canceled");
}

}  // namespace

bool IsDecimalDigitUnit(char16_t unit) {
  // Finds the first range that does not end before the unit; the unit is a digit only if that
  // range also starts at or before it.
  const auto it =
      std::lower_bound(DigitRanges.begin(), DigitRanges.end(), unit,
                       [](const DigitRange& range, char16_t u) { return range.last < u; });
  return it != DigitRanges.end() && it->first <= unit;
}

// Drops white space and normalizes each unit by itself. Positions in the result can therefore
// differ from those in the input, and callers must index the normalized text.
std::u16string NormalizeSentenceRaw(std::u16string_view raw) {
  std::u16string normal;
  normal.reserve(raw.size());
  for (const char16_t unit : raw) {
    if (!IsDotNetWhiteSpace(unit))
      normal += NormalizeCode(std::u16string_view(&unit, 1));
  }
  return normal;
}

// Returns the position behind the suffix and the rank it picks. For "ab;c" and end 2 the result is
// {3, 2}; where no suffix follows, the end is returned unchanged with rank 0. An end equal to the
// length is valid, one beyond it throws.
std::pair<std::uint64_t, std::int32_t> ReadSentenceCodeSuffix(std::u16string_view raw,
                                                              std::uint64_t end) {
  if (end > raw.size())
    throw std::out_of_range("Code end exceeds raw input");
  if (end == raw.size())
    return {end, 0};
  const char16_t unit = raw[end];
  if (unit == u'\'')
    return {end + 1, 3};
  if (unit == u';')
    return {end + 1, 2};
  if (IsDecimalDigitUnit(unit))
    return ReadDigitRank(raw, end);
  return {end, 0};
}

std::vector<SentenceEdge> SentenceEdges(const SentenceLexicon& lexicon, std::u16string_view raw,
                                        std::uint64_t start, bool autoSelect, std::int64_t minEnd,
                                        std::int32_t autoSelectMinimum, bool singleCodeSpace,
                                        const std::stop_token& stop) {
  std::vector<SentenceEdge> edges;
  const std::uint64_t len = raw.size();
  // A unit that blocks a word start does so only inside the code; at position 0 it may begin a
  // word.
  if (start >= len || (start > 0 && BlocksWordStart(raw[start])))
    return edges;
  const bool backquote = raw[start] == kBackquote;
  const std::vector<std::uint64_t>& lengths =
      backquote ? lexicon.pinyinCodeLengths : lexicon.codeLengths;
  const bool longAll = autoSelect && autoSelectMinimum > 0;
  // A negative minimum wraps to a huge value here, but longAll is then false and the threshold is
  // not consulted.
  const std::uint64_t longThreshold =
      static_cast<std::uint64_t>(std::min(autoSelectMinimum, kSentenceLongCodeLimit));
  for (const std::uint64_t length : lengths) {
    // Relies on ascending lengths. The subtraction cannot wrap, because start is below len.
    if (len - start < length)
      break;
    const std::u16string_view piece = raw.substr(start, length);
    if (singleCodeSpace && piece.find(kSpaceMark) != std::u16string_view::npos)
      continue;
    const std::optional<SentenceLexiconCandidates> candidates =
        lexicon.Find(FoldOrdinalCode(piece));
    if (!candidates)
      continue;
    const std::optional<std::pair<std::uint64_t, std::int32_t>> suffix =
        PieceEnd(raw, start, length, singleCodeSpace);
    if (!suffix)
      continue;
    const auto [end, rank] = *suffix;
    const bool whole = start == 0 && end == len;
    // A negative minEnd turns this filter off, and testing the sign first keeps it out of the
    // unsigned comparison.
    if (minEnd >= 0 && end <= static_cast<std::uint64_t>(minEnd))
      continue;
    // In a code of several units, an edge must take up at least two. In "ab" the bare "a" is
    // dropped, while "a;" in "a;b" is kept because its suffix counts.
    if (len > 1 && end - start < 2)
      continue;
    const bool pieceBackquote = piece[0] == kBackquote;
    for (const SentenceLexiconCandidate& candidate : *candidates) {
      CheckStop(stop);
      bool offered = false;
      // An explicit rank picks just the candidates of that rank, backquote codes included. Without
      // one, a backquote code offers all its candidates.
      if (rank > 0) {
        offered = candidate.rank == static_cast<std::uint64_t>(rank);
      } else {
        offered = pieceBackquote ||
                  OfferedWithoutRank(candidate, whole, longAll && length >= longThreshold);
      }
      if (offered)
        edges.push_back({&candidate, end, rank, whole, length, pieceBackquote});
    }
  }
  return edges;
}

}  // namespace tolvane::core
