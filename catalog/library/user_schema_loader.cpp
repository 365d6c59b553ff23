#include "catalog/library/user_schema_loader.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "catalog/data_directory/undecodable_table.h"
#include "catalog/library/lexicon_collation.h"
#include "catalog/library/native_schema_library.h"
#include "catalog/library/shared_side_tables.h"

namespace tolvane::catalog {
namespace {

namespace fs = std::filesystem;

// The table sources of the library's folder of the schema that hold no text and no code.
void SetAsideUndecodableTables(const fs::path& settings, std::string_view name) {
  if (!TLValidNativeSchemaName(name))
    return;
  std::error_code code;
  fs::directory_iterator entries(
      TLNativeSchemaLibrary(settings) / fs::path(std::u8string(name.begin(), name.end())), code);
  for (auto entry = entries; !code && entry != fs::directory_iterator(); entry.increment(code)) {
    const std::u8string file = entry->path().filename().u8string();
    const std::string utf8(file.begin(), file.end());
    if (!utf8.starts_with(".") && TLTableSourceName(utf8))
      TLSetAsideUndecodableTable(entry->path());
  }
}

}  // namespace

std::shared_ptr<const core::SchemaLexicon> TLLoadUserSchema(const std::filesystem::path& tables,
                                                            const std::filesystem::path& settings,
                                                            std::string_view name) {
  SetAsideUndecodableTables(settings, name);
  const auto folder = TLNativeSchemaDirectory(tables, settings, name);
  std::error_code error;
  if (!folder || !std::filesystem::is_directory(*folder, error)) {
    throw std::runtime_error("Native schema directory is unavailable");
  }
  core::SchemaLexicon loaded = core::LoadSchemaLexicon(*folder, TLLexiconCollation());
  TLShareSideTables(loaded);
  auto lexicon = std::make_shared<const core::SchemaLexicon>(std::move(loaded));
  const auto& builtin = TLBuiltinNativeSchemas();
  if (lexicon->lexicon.CodeCount() == 0 &&
      std::find(builtin.begin(), builtin.end(), name) == builtin.end()) {
    throw std::runtime_error("Custom native schema contains no coded entries");
  }
  return lexicon;
}

}  // namespace tolvane::catalog
