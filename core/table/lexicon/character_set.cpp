/*
 * Decodes UTF-16 text into code points, keeps them as a sorted set and tests candidates against
 * it. The constructor and Allows both walk their text with Next, so an unpaired surrogate throws
 * from either. FilterCharacters puts the candidates of a lexicon through Allows and builds a new
 * lexicon from those that pass.
 */
#include "core/table/lexicon/character_set.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "core/table/text/text_primitives.h"
#include "platform/text/utf16_code_points.h"

namespace tolvane::core {
namespace {

struct CodePointRange {
  std::uint32_t first;
  std::uint32_t last;
};

constexpr std::array<CodePointRange, 8> kHanLikeRanges = {{
    {0x2E80, 0x2FDF},     // CJK radicals, Kangxi radicals
    {0x2FF0, 0x2FFF},     // ideographic description characters
    {0x3040, 0x9FFF},     // kana, Bopomofo, ... Extension A, unified ideographs
    {0xE000, 0xFAFF},     // private use, compatibility ideographs
    {0x20000, 0x2A6DF},   // Extension B
    {0x2A700, 0x2EE5D},   // Extensions C to F and I
    {0x2F800, 0x2FA1F},   // compatibility ideographs supplement
    {0x30000, 0x10FFFF},  // Extensions G, H and above
}};

}  // namespace

bool IsHanLikeCodePoint(std::uint32_t codePoint) {
  return std::any_of(kHanLikeRanges.begin(), kHanLikeRanges.end(), [&](const CodePointRange& r) {
    return codePoint >= r.first && codePoint <= r.last;
  });
}

std::uint32_t CharacterSet::Next(std::u16string_view text, std::uint64_t& index) {
  const char16_t unit = text[index++];
  if (unit < 0xD800 || unit > 0xDFFF) {
    return unit;
  }
  if (platform::IsHighSurrogate(unit) && index < text.size() &&
      platform::IsLowSurrogate(text[index])) {
    // A pair carries ten bits in each half above 0x10000: D840 DC00 gives 0x10000 + (0x40 << 10) +
    // 0 = 0x20000.
    const char16_t low = text[index++];
    return 0x10000 + ((static_cast<std::uint32_t>(unit) - 0xD800) << 10) +
           (static_cast<std::uint32_t>(low) - 0xDC00);
  }
  throw std::runtime_error("Invalid surrogate");
}

CharacterSet::CharacterSet(std::u16string_view text) {
  for (std::uint64_t index = 0; index < text.size();) {
    const std::uint32_t codePoint = Next(text, index);
    // The white-space test takes a single unit, so larger code points must skip it: the cast would
    // turn 0x10020 into 0x0020, a space, and drop it.
    const bool blank =
        codePoint == 0xFEFF ||
        (codePoint < 0x10000 && IsDotNetWhiteSpace(static_cast<char16_t>(codePoint)));
    if (!blank) {
      codePoints_.push_back(codePoint);
    }
  }
  // Contains searches by halving, which needs ascending order, and Size counts distinct code
  // points.
  std::sort(codePoints_.begin(), codePoints_.end());
  codePoints_.erase(std::unique(codePoints_.begin(), codePoints_.end()), codePoints_.end());
}

bool CharacterSet::Contains(std::uint32_t codePoint) const {
  return std::binary_search(codePoints_.begin(), codePoints_.end(), codePoint);
}

bool CharacterSet::Allows(std::u16string_view entry, bool wordsPass) const {
  const std::u16string_view text = CandidateCommitText(entry);
  bool allHeld = true;
  std::size_t count = 0;
  for (std::uint64_t index = 0; index < text.size(); ++count) {
    const std::uint32_t codePoint = Next(text, index);
    // A miss does not end the loop, because wordsPass needs to know whether more code points
    // follow; only the set lookups stop.
    if (allHeld && IsHanLikeCodePoint(codePoint) && !Contains(codePoint)) {
      allHeld = false;
    }
  }
  // With wordsPass, a two-character word with one character outside the set passes, while that
  // character alone does not.
  return allHeld || (wordsPass && count > 1);
}

CompactLexicon FilterCharacters(const CompactLexicon& lexicon, const CharacterSet& set,
                                bool wordsPass) {
  std::vector<AssembledRow> rows;
  for (std::uint32_t code = 0; code < lexicon.CodeCount(); ++code) {
    AssembledRow row;
    const std::uint32_t count = lexicon.CandidateCount(code);
    for (std::uint32_t rank = 0; rank < count; ++rank) {
      const std::u16string_view candidate = lexicon.CandidateView(code, rank);
      if (set.Allows(candidate, wordsPass)) {
        row.candidates.emplace_back(candidate);
      }
    }
    // Build numbers the remaining codes anew, so code numbers of the source do not carry over to
    // the result.
    if (!row.candidates.empty()) {
      row.code = lexicon.Code(code);
      rows.push_back(std::move(row));
    }
  }
  return CompactLexicon::Build(rows);
}

}  // namespace tolvane::core
