#pragma once

// The catalog's schema list, the kinds of schemas, and their readiness and status texts. None
// of these blocks: sentence preparations are looked at with zero-length waits only.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/schema_catalog/catalog_shared.h"
#include "catalog/schema_catalog/loaded_schemas.h"
#include "catalog/settings/settings_document.h"

namespace tolvane::catalog {

class TolvaneSchemaCatalog;
class SchemaRediscovery;
class SchemaReloads;
class SentenceModelPolicy;

inline constexpr char kRimePlaceholderName[] = "Rime · 拼音";

class SchemaQueries {
 public:
  SchemaQueries(const TolvaneSchemaCatalog& catalog, const CatalogShared& shared,
                LoadedSchemas& loaded, const SchemaRediscovery& library,
                const SchemaReloads& reloads, const SentenceModelPolicy& model);

  // The built-in schemas, the native library's, the Rime ones (or a placeholder) and a selected
  // or previous native name without a folder, each once.
  std::vector<std::string> names() const;
  bool isRime(std::string_view name) const;
  bool isSentence(std::string_view name) const;
  bool usesSentenceEngine(std::string_view name) const;
  InputOptions sentenceSessionOptions(std::string_view name) const;

  bool isReady(std::string_view name);
  std::string preparationStatus(std::string_view name);

  std::optional<std::filesystem::path> tableDirectory(std::string_view name,
                                                      bool userAdjustments) const;
  std::vector<std::string> learningSchemaNames() const;
  std::vector<std::string> userWordSchemaNames() const;

 private:
  std::string rimeStatus(std::string_view name) const;
  // The status of a schema that uses the sentence engine; `ready` is its ready text.
  std::string sentenceStatus(std::string_view name, const std::string& ready);

  const TolvaneSchemaCatalog& catalog_;
  const CatalogShared& shared_;
  LoadedSchemas& loaded_;
  const SchemaRediscovery& library_;
  const SchemaReloads& reloads_;
  const SentenceModelPolicy& model_;
};

}  // namespace tolvane::catalog
