#pragma once

// The catalog's loader of native schemas: the schema's folder as the catalog finds it, with the
// user's "用户调整.txt" from the library applied also when the tables come from the bundle.

#include <filesystem>
#include <memory>
#include <string_view>

#include "core/table/lexicon/schema_lexicon.h"
#include "user_words/user_word_scope.h"

namespace tolvane::user_words {

// The catalog's naming rules for native schemas, for a scope over `configuration`.
UserWordScope CatalogScope(std::filesystem::path configuration);

// Throws std::runtime_error "Native schema directory is unavailable" and "Custom native schema
// contains no coded entries", and what reading the tables or the adjustment file throws.
// Any thread.
std::shared_ptr<const core::SchemaLexicon> TLLoadUserSchema(const std::filesystem::path& tables,
                                                            const std::filesystem::path& settings,
                                                            std::string_view name);

}  // namespace tolvane::user_words
