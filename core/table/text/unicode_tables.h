#pragma once

// Constant Unicode property tables, generated at build time from the Unicode Character Database
// (case mappings of 15.1, cluster classes and letters of 16.0). Every table is sorted ascending
// and searched by binary search.

#include <array>
#include <cstddef>
#include <cstdint>

namespace tolvane::core {

struct CaseMapping {
  std::uint32_t from;
  std::uint32_t to;
};

// Grapheme_Cluster_Break values (with Extended_Pictographic); code points in no range are Other.
enum GraphemeClass : std::uint32_t {
  kGraphemeOther = 0,
  kGraphemeCr = 1,
  kGraphemeLf = 2,
  kGraphemeControl = 3,
  kGraphemeExtend = 4,
  kGraphemeZwj = 5,
  kGraphemeRegionalIndicator = 6,
  kGraphemePrepend = 7,
  kGraphemeSpacingMark = 8,
  kGraphemeL = 9,
  kGraphemeV = 10,
  kGraphemeT = 11,
  kGraphemeLv = 12,
  kGraphemeLvt = 13,
  kGraphemeExtendedPictographic = 14,
};

struct GraphemeRange {
  std::uint32_t first;
  std::uint32_t last;
  std::uint32_t cls;
};

struct LetterRange {
  std::uint16_t first;
  std::uint16_t last;
};

inline constexpr std::size_t kLowerCaseTableSize = 1432;
inline constexpr std::size_t kOrdinalCaseTableSize = 1448;
inline constexpr std::size_t kGraphemeRangesSize = 1454;
inline constexpr std::size_t kLetterRangesSize = 380;

// Simple lowercase mappings; U+0130 is left out so it stays unchanged.
extern const std::array<CaseMapping, kLowerCaseTableSize> LowerCaseTable;
// Simple uppercase mappings; U+0131 and U+017F are left out so they stay unchanged.
extern const std::array<CaseMapping, kOrdinalCaseTableSize> OrdinalCaseTable;
// Grapheme cluster classes merged into ranges of equal class; surrogates are in no range.
extern const std::array<GraphemeRange, kGraphemeRangesSize> GraphemeRanges;
// Letters (Lu, Ll, Lt, Lm, Lo) of the Basic Multilingual Plane, merged into ranges.
extern const std::array<LetterRange, kLetterRangesSize> LetterRanges;

}  // namespace tolvane::core
