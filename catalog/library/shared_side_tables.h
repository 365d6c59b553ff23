#pragma once

// Built-in schemas ship the same side files in every folder ("构词.txt", the ".注释" notes), so
// their loaded maps are equal. One copy of each equal map is kept for the whole process: a newly
// loaded schema takes the map already held by another schema when the contents are equal.
// The maps are read-only once shared, so sharing changes nothing a schema reads.

#include "core/table/lexicon/schema_lexicon.h"

namespace tolvane::catalog {

// Replaces the construction codes, notes and splits of `lexicon` by equal maps already held by
// another loaded schema, and offers its own maps to later loads. Thread-safe.
void TLShareSideTables(core::SchemaLexicon& lexicon);

}  // namespace tolvane::catalog
