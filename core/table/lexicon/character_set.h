#pragma once

// Sets of characters that restrict candidates, such as the built-in common characters. Only
// Han-like code points are tested (CJK radicals, kana to the unified ideographs, private use and
// compatibility ideographs, and the supplementary ideograph planes); punctuation, letters and
// digits always pass.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/table/lexicon/compact_lexicon.h"

namespace tolvane::core {

// True for the code points a CharacterSet tests.
bool IsHanLikeCodePoint(std::uint32_t codePoint);

class CharacterSet {
 public:
  // The code points of `text`; white space and U+FEFF are skipped. Throws std::runtime_error
  // "Invalid surrogate" for an unpaired surrogate.
  explicit CharacterSet(std::u16string_view text);

  // The code point at `index`, advancing past it (two units for a surrogate pair). The caller
  // keeps `index` below the length. Throws std::runtime_error "Invalid surrogate".
  static std::uint32_t Next(std::u16string_view text, std::uint64_t& index);

  // Whether a candidate entry passes: every Han-like code point of its commit text is in the
  // set, or `wordsPass` and the commit text has more than one code point. Allocates nothing.
  bool Allows(std::u16string_view entry, bool wordsPass) const;

  bool Contains(std::uint32_t codePoint) const;
  std::size_t Size() const { return codePoints_.size(); }

  // The built-in common characters, built once per process on first use (thread-safe).
  static std::shared_ptr<const CharacterSet> Bundled();

 private:
  std::vector<std::uint32_t> codePoints_;  // ascending, distinct
};

// A new lexicon holding, code by code, the candidates that pass `set`; codes left without
// candidates are dropped. The source is not changed.
CompactLexicon FilterCharacters(const CompactLexicon& lexicon, const CharacterSet& set,
                                bool wordsPass);

}  // namespace tolvane::core
