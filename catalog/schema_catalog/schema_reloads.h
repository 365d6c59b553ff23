#pragma once

// Reloads of single schemas on the utility queue, the refresh of the pinyin tables, and what is
// known of running and failed preparations. Several reloads of one schema may run at once; only
// the one started last lands (its epoch is still current).

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "catalog/schema_catalog/catalog_shared.h"
#include "catalog/schema_catalog/loaded_schemas.h"

namespace tolvane::catalog {

class TolvaneSchemaCatalog;
class SchemaRediscovery;
class SentenceModelPolicy;

class SchemaReloads {
 public:
  SchemaReloads(TolvaneSchemaCatalog& catalog, const CatalogShared& shared, LoadedSchemas& loaded,
                SchemaRediscovery& library, const SentenceModelPolicy& model);

  // A listed native schema not being prepared is loaded again; false otherwise.
  bool retryPreparation(std::string_view name);
  void reloadUserSchema(std::string_view name);
  // Another process changed a schema's words: reload it unless this process did so.
  void externalLexiconChanged(const nlohmann::json& userInfo);
  void refreshPinyinLexicon();
  void installAdjustedLexicon(std::string_view name,
                              std::shared_ptr<const core::SchemaLexicon> lexicon);

  bool isPreparing(std::string_view name) const;
  void stopPreparing(const std::string& name);
  // The status text of the schema's last failed preparation; null when there is none.
  const std::string* preparationError(std::string_view name) const;
  void setPreparationError(const std::string& name, std::string text);
  void clearPreparationError(const std::string& name);

 private:
  struct LoadResult;

  void finishReload(LoadResult result);
  void failReload(const std::string& name, std::uint64_t started);

  TolvaneSchemaCatalog& catalog_;
  const CatalogShared& shared_;
  LoadedSchemas& loaded_;
  SchemaRediscovery& library_;
  const SentenceModelPolicy& model_;
  std::set<std::string> preparingSchemas_;
  std::map<std::string, std::string> preparationErrors_;
  bool refreshingPinyin_ = false;
};

}  // namespace tolvane::catalog
