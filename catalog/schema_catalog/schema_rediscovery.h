#pragma once

// The native schema list and its rediscovery, and the two watches that ask for it: of the
// native schema library and of the schemas' user adjustment files. Rediscoveries run one at a
// time on the utility queue; one asked for meanwhile runs once after it.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/library/native_schema_watch.h"
#include "catalog/schema_catalog/catalog_shared.h"
#include "catalog/schema_catalog/loaded_schemas.h"
#include "platform/error.h"

namespace tolvane::catalog {

class TolvaneSchemaCatalog;
class SchemaReloads;

using SchemaImportCompletion =
    std::function<void(std::optional<std::filesystem::path>, std::optional<platform::Error>)>;

class SchemaRediscovery {
 public:
  SchemaRediscovery(TolvaneSchemaCatalog& catalog, const CatalogShared& shared,
                    LoadedSchemas& loaded, SchemaReloads& reloads);

  // The first discovery, on the calling thread.
  void discover();
  // Watches the library, and the adjustment files of every listed schema but the Rime ones.
  void startWatches();
  const std::vector<std::string>& nativeNames() const { return nativeNames_; }
  bool lists(std::string_view name) const;

  void refreshNativeSchemas();
  void refreshUserLexicons();
  // Records the present state of the schema's adjustment file as seen.
  void acceptCurrentSchema(const std::string& name);
  void importNativeSchemaDirectory(const std::filesystem::path& folder,
                                   SchemaImportCompletion completion);

 private:
  void finishRediscovery(std::optional<std::vector<std::string>> discovered,
                         std::optional<std::map<std::string, std::string>> stamps);
  // Sentence schemas gone from the list lose their data; a load still running does not land.
  void dropRemoved(const std::vector<std::string>& oldNames);
  // Reloads every listed schema whose change stamp appeared, vanished or changed.
  void reloadRestamped(const std::map<std::string, std::string>& oldStamps);
  void replaceUserLexiconWatch(const std::vector<std::string>& names);

  TolvaneSchemaCatalog& catalog_;
  const CatalogShared& shared_;
  LoadedSchemas& loaded_;
  SchemaReloads& reloads_;
  std::vector<std::string> nativeNames_;
  std::map<std::string, std::string> nativeSourceStamps_;
  std::unique_ptr<UserLexiconWatch> userLexiconWatch_;
  std::unique_ptr<TLNativeSchemaWatch> nativeSourceWatch_;
  bool refreshingNative_ = false;
  bool refreshNativeAgain_ = false;
};

}  // namespace tolvane::catalog
