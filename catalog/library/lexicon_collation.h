#pragma once

// The locale-aware file-name order that table files load in, made with ICU.

#include <string_view>

#include "core/table/lexicon/schema_lexicon.h"

namespace tolvane::catalog {

// A collation for `locale` ("zh_CN"); throws std::invalid_argument "Invalid lexicon locale"
// when ICU has no collator for it.
core::FileNameCollation TLLexiconCollation(std::string_view locale = "zh_CN");

}  // namespace tolvane::catalog
