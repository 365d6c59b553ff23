#pragma once

// The loads that the catalog's construction makes: the start-up schema on the calling thread
// and, in service mode, the pinyin tables, the other native tables and the sentence data on the
// global queues. Background work uses only what it captured and takes its turn
// (TLBackgroundLoadTurn); its results come back to the main queue and land only while their
// schema's epoch is still 0.

#include <memory>
#include <string>

#include "catalog/schema_catalog/catalog_shared.h"
#include "catalog/schema_catalog/loaded_schemas.h"

namespace tolvane::catalog {

class TolvaneSchemaCatalog;
class AppliedSettings;
class SchemaRediscovery;
class SchemaReloads;
class SentenceModelPolicy;

class SchemaPreparation {
 public:
  SchemaPreparation(TolvaneSchemaCatalog& catalog, const CatalogShared& shared,
                    LoadedSchemas& loaded, const SchemaRediscovery& library, SchemaReloads& reloads,
                    const SentenceModelPolicy& model, AppliedSettings& applied);

  // Loads the start-up schema on the calling thread; throws what the load of a built-in schema
  // (or of the fallback "桐码单字") throws.
  void loadStartupSchema();
  // Makes a preparation entry for every sentence schema and, in service mode, starts the loads.
  void startBackgroundPreparation();

 private:
  void startPinyinLoad();
  void startOrdinaryLoad(const std::string& name);
  void startSentencePreparation(const std::string& name);
  void checkCommonPreload(const std::string& name, const SentenceIndexes& cache,
                          const std::shared_ptr<const PreparedSentence>& prepared);
  void installConstructionLoad(const std::string& name,
                               std::shared_ptr<const core::SchemaLexicon> lexicon);

  TolvaneSchemaCatalog& catalog_;
  const CatalogShared& shared_;
  LoadedSchemas& loaded_;
  const SchemaRediscovery& library_;
  SchemaReloads& reloads_;
  const SentenceModelPolicy& model_;
  AppliedSettings& applied_;
};

}  // namespace tolvane::catalog
