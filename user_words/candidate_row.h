#pragma once

// One code's candidate row of a shared lexicon, read and replaced without touching the shared
// lexicon, so that a candidate adjustment shows at once, long before the background reload.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/table/lexicon/compact_lexicon.h"
#include "core/table/lexicon/schema_lexicon.h"

namespace tolvane::user_words {

// The code's candidate entries in stored order (the code looked up as passed in); empty when
// the code is absent.
std::vector<std::u16string> TLCandidateRow(const core::CompactLexicon& lexicon,
                                           std::u16string_view code);

// A new lexicon equal to `schema` except that the code's row is `row`; an empty row removes the
// code. The given lexicon itself when the code is absent and the row empty. A reordering, or a
// shortening to two or more entries, rewrites one posting list of the copy; anything else
// rebuilds the copy's lexicon and row-derived metadata.
std::shared_ptr<const core::SchemaLexicon> TLReplaceCandidateRow(
    const std::shared_ptr<const core::SchemaLexicon>& schema, std::u16string_view code,
    const std::vector<std::u16string>& row);

// Replaces the copy's compact lexicon and the metadata derived from rows (code sets,
// text-to-code lookups, symbol flags); the character map, supplements, annotations and splits
// stay as they were.
void RebuildRows(const std::shared_ptr<core::SchemaLexicon>& copy,
                 const std::vector<core::AssembledRow>& rows);

// Every code of the lexicon in stored order with all its candidates.
std::vector<core::AssembledRow> LexiconRows(const core::CompactLexicon& lexicon);

}  // namespace tolvane::user_words
