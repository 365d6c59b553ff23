/*
 * Loads one schema by name for use: checks the user's files, picks the folder, reads the lexicon,
 * shares its side tables and hands it out as read-only. Failures are thrown, not returned.
 */
#include "catalog/library/user_schema_loader.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "catalog/library/lexicon_collation.h"
#include "catalog/library/native_schema_library.h"
#include "catalog/library/schema_folder_check.h"
#include "catalog/library/shared_side_tables.h"

namespace tolvane::catalog {
namespace {

namespace fs = std::filesystem;

// The folder of the schema in the library, where the user's files are.
void CheckUserFiles(const fs::path& settings, std::string_view name) {
  // An invalid name must not be joined to a path; it is skipped here and ends in the exception for
  // an unavailable folder.
  if (TLValidNativeSchemaName(name))
    TLCheckSchemaFolderFiles(TLNativeSchemaLibrary(settings) /
                             fs::path(std::u8string(name.begin(), name.end())));
}

}  // namespace

std::shared_ptr<const core::SchemaLexicon> TLLoadUserSchema(const std::filesystem::path& tables,
                                                            const std::filesystem::path& settings,
                                                            std::string_view name) {
  // Must come before the folder is chosen, because setting aside the last table source changes
  // that choice.
  CheckUserFiles(settings, name);
  const auto folder = TLNativeSchemaDirectory(tables, settings, name);
  std::error_code error;
  if (!folder || !std::filesystem::is_directory(*folder, error)) {
    throw std::runtime_error("Native schema directory is unavailable");
  }
  core::SchemaLexicon loaded = core::LoadSchemaLexicon(*folder, TLLexiconCollation());
  // Done while the lexicon can still be changed, before it becomes const.
  TLShareSideTables(loaded);
  auto lexicon = std::make_shared<const core::SchemaLexicon>(std::move(loaded));
  const auto& builtin = TLBuiltinNativeSchemas();
  // A built-in schema without codes is still returned; only a user's own is refused.
  if (lexicon->lexicon.CodeCount() == 0 &&
      std::find(builtin.begin(), builtin.end(), name) == builtin.end()) {
    throw std::runtime_error("Custom native schema contains no coded entries");
  }
  return lexicon;
}

}  // namespace tolvane::catalog
