/*
 * Wraps the catalog's loader: the lexicon it returns is passed on as it is unless CatalogScope()
 * yields a file for the name, that file exists and it lies in another folder than the tables. Then
 * the lexicon's rows are taken out, adjusted from the file and rebuilt into a new lexicon.
 */
#include "user_words/live/user_schema_loader.h"

#include <algorithm>
#include <system_error>

#include "catalog/library/native_schema_library.h"
#include "catalog/library/user_schema_loader.h"
#include "core/table/lexicon/user_adjustment.h"
#include "user_words/adjustment_file.h"
#include "user_words/candidate_row.h"

namespace tolvane::user_words {
namespace {

namespace fs = std::filesystem;

// Compares the folders themselves, not their spelling, so a linked path matches its target; a
// comparison that fails counts as different folders.
bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code code;
  return fs::equivalent(a, b, code) && !code;
}

}  // namespace

UserWordScope CatalogScope(std::filesystem::path configuration) {
  return {std::move(configuration), {catalog::TLValidNativeSchemaName, [](std::string_view name) {
                                       const auto& builtin = catalog::TLBuiltinNativeSchemas();
                                       return std::find(builtin.begin(), builtin.end(), name) !=
                                              builtin.end();
                                     }}};
}

std::shared_ptr<const core::SchemaLexicon> TLLoadUserSchema(const std::filesystem::path& tables,
                                                            const std::filesystem::path& settings,
                                                            std::string_view name) {
  std::shared_ptr<const core::SchemaLexicon> lexicon =
      catalog::TLLoadUserSchema(tables, settings, name);
  const std::optional<fs::path> file = File(CatalogScope(settings), name);
  if (!file) {
    return lexicon;
  }
  // The folder's own adjustment file is applied by the table loader already.
  if (SameFolder(*catalog::TLNativeSchemaDirectory(tables, settings, name), file->parent_path())) {
    return lexicon;
  }
  std::error_code code;
  if (!fs::exists(*file, code)) {
    return lexicon;
  }
  std::vector<core::AssembledRow> rows = LexiconRows(lexicon->lexicon);
  core::LoadAdjustmentFile(rows, *file, false);
  // The loaded lexicon is shared and const, so the adjusted rows go into a copy and other holders
  // keep what they have.
  auto adjusted = std::make_shared<core::SchemaLexicon>(*lexicon);
  RebuildRows(adjusted, rows);
  return adjusted;
}

}  // namespace tolvane::user_words
