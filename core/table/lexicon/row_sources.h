#pragma once

// Keys of the rows that derived tables are made from (SourceDigest): equal keys mean equal rows,
// row for row and field for field.

#include <span>

#include "core/table/lexicon/compact_lexicon.h"
#include "core/table/lexicon/lexicon_text_format.h"
#include "core/table/lexicon/source_digest.h"

namespace tolvane::core {

// Codes and candidates, in order. O(total length).
SourceKey AssembledRowsKey(std::span<const AssembledRow> rows);

// Codes, texts and weights, in order. O(total length).
SourceKey LexiconRowsKey(std::span<const LexiconRow> rows);

}  // namespace tolvane::core
