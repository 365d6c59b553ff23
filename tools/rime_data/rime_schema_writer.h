#pragma once

// Rime forms of a built-in table: a dictionary ("<id>.dict.yaml", rows "text TAB code TAB
// weight" in table order) and a table schema ("<id>.schema.yaml") that types it.

#include <span>
#include <string>

#include "core/table/lexicon/lexicon_text_format.h"

namespace tolvane::tools {

struct RimeTableSchema {
  std::string id;    // "tung"
  std::string name;  // the schema's own name
  std::string description;
};

// The dictionary text. Rows whose text cannot stand in one field (a TAB or a line break) and
// rows without a code are left out and counted in `skipped`.
std::string FormatRimeDictionary(const RimeTableSchema& schema,
                                 std::span<const core::LexiconRow> rows, std::size_t& skipped);
std::string FormatRimeTableSchema(const RimeTableSchema& schema);

}  // namespace tolvane::tools
