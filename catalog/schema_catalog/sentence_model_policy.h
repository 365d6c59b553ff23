#pragma once

// The sentence model in use and the re-ranker's residency. The model is unusable while the
// sentence receipt names it with another format than 1; the re-ranker is resident only while
// neuralResidencyReason gives none. Main thread only (the re-ranker's configuration asks so).

#include <filesystem>
#include <optional>
#include <string>

#include "catalog/schema_catalog/catalog_shared.h"
#include "catalog/schema_catalog/loaded_schemas.h"
#include "platform/timer.h"

namespace tolvane::catalog {

class TolvaneSchemaCatalog;
class SchemaRediscovery;
class SchemaReloads;

class SentenceModelPolicy {
 public:
  SentenceModelPolicy(TolvaneSchemaCatalog& catalog, const CatalogShared& shared,
                      LoadedSchemas& loaded, SchemaReloads& reloads,
                      const SchemaRediscovery& library, std::filesystem::path model);

  // Creates the process-wide re-ranker beside the model, disabled (service mode's start).
  void createReranker();
  void readModelFormat();
  bool sentenceModelAvailable() const;
  // Once input is idle (retried every 0.25 s until then): drops the re-ranker and every
  // sentence preparation and takes the model in use anew; in service mode the sentence schemas
  // are prepared again.
  void installedModelChanged();
  std::optional<std::string> neuralResidencyReason() const;
  void refreshNeuralPolicy();

  // The five-gram model file in use.
  const std::filesystem::path& model() const { return model_; }
  // Why the installed model cannot be used, when it cannot.
  const std::optional<std::string>& modelIssue() const { return modelIssue_; }

 private:
  void modelChangeRun();

  TolvaneSchemaCatalog& catalog_;
  const CatalogShared& shared_;
  LoadedSchemas& loaded_;
  SchemaReloads& reloads_;
  const SchemaRediscovery& library_;
  std::filesystem::path model_;
  std::optional<std::string> modelIssue_;
  platform::Timer modelChangeRetry_;  // the 0.25 s retry while input is busy
};

}  // namespace tolvane::catalog
