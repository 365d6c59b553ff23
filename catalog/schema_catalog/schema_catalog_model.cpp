// The sentence model in use and the re-ranker policy of the catalog.
#include <system_error>

#include "catalog/schema_catalog/schema_catalog.h"

namespace tolvane::catalog {

void TolvaneSchemaCatalog::readModelFormat() {
  modelIssue_.reset();
}

bool TolvaneSchemaCatalog::sentenceModelAvailable() const {
  std::error_code error;
  return !modelIssue_ && std::filesystem::is_regular_file(model_, error);
}

void TolvaneSchemaCatalog::installedModelChanged() {}

std::optional<std::string> TolvaneSchemaCatalog::neuralResidencyReason() const {
  return std::nullopt;
}

void TolvaneSchemaCatalog::refreshNeuralPolicy() {}

}  // namespace tolvane::catalog
