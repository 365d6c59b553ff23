#pragma once

// Loading one native schema as the catalog installs it: its folder (the library's, or the
// bundle's for a built-in schema without its own tables) with the user's adjustments applied.

#include <filesystem>
#include <memory>
#include <string_view>

#include "core/table/lexicon/schema_lexicon.h"

namespace tolvane::catalog {

// The user's files of the library's folder are checked first (TLCheckSchemaFolderFiles), so a
// built-in schema whose tables there were set aside reads the bundle's.
// Throws std::runtime_error "Native schema directory is unavailable" when the schema has no
// folder, "Custom native schema contains no coded entries" for a schema that is not built-in and
// has no code, and the loader's own exceptions.
std::shared_ptr<const core::SchemaLexicon> TLLoadUserSchema(const std::filesystem::path& tables,
                                                            const std::filesystem::path& settings,
                                                            std::string_view name);

}  // namespace tolvane::catalog
