#pragma once

// Codes of multi-character words derived from the codes of their characters, as shape-code
// schemas do: the character codes (explicit ones from "构词.txt" first, then the best table
// code), the word-code rule, and codes for table rows that carry a word alone.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/table/lexicon/compact_lexicon.h"
#include "core/table/lexicon/flat_text_map.h"
#include "core/table/lexicon/lexicon_text_format.h"

namespace tolvane::core {

// One grapheme cluster -> the normalised code that word construction uses for it.
using ConstructCodeMap = FlatTextMap;

// Character codes: a coded single-cluster row of `constructionRows` wins (first row first);
// other characters take their table code of at least two units, preferring a code that starts
// with a letter other than "o" and "z", then "z", then "o", then the smaller code.
ConstructCodeMap BuildConstructCodeMap(std::span<const LexiconRow> constructionRows,
                                       std::span<const AssembledRow> assembledRows);

// The code of `word`: punctuation and blanks removed, then one code per cluster (its map code,
// or a doubled lower-case ASCII letter; anything else is skipped), combined by count:
// 1 -> c1; 2 -> c1[0..2) c2[0..2); 3 -> c1[0] c2[0] c3[0..2); 4+ -> c1[0] c2[0] c3[0] cLast[0].
// Empty when no code can be built. The result is not normalised.
std::u16string ConstructWordCode(std::u16string_view word, const ConstructCodeMap& map);

// Appends {code, text, weight} to `out` for every row whose commit text gets a non-empty
// constructed code; other rows are dropped.
void AppendInferredRows(std::span<const LexiconRow> rows, const ConstructCodeMap& map,
                        std::vector<LexiconRow>& out);

}  // namespace tolvane::core
