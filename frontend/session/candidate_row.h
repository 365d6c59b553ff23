#pragma once

// One code's candidate row of a lexicon, read and replaced without touching the shared lexicon.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/table/lexicon/compact_lexicon.h"
#include "core/table/lexicon/schema_lexicon.h"

namespace tolvane::frontend {

// The code's candidate entries in stored order (the code as passed in); empty when absent.
std::vector<std::u16string> TLCandidateRow(const core::CompactLexicon& lexicon,
                                           std::u16string_view code);

// A lexicon equal to `schema` except that the code's row is `row` (an empty row removes the
// code). The given lexicon itself when the code is absent and the row empty.
std::shared_ptr<const core::SchemaLexicon> TLReplaceCandidateRow(
    const std::shared_ptr<const core::SchemaLexicon>& schema, std::u16string_view code,
    const std::vector<std::u16string>& row);

}  // namespace tolvane::frontend
