#pragma once

// Installs the sentence extension's two models and their licences into a sentence root through
// the run's transaction. Every model is proven against its expected SHA-256 before and after the
// copy; a model already in place with the right digest is left untouched. The receipt keeps the
// expected digests ("files") and the model format, so later runs can tell our models from files
// someone else put there. Moving to a new root sets the old root's files aside for the commit.

#include "maintenance/tool/installation.h"
#include "maintenance/tool/maintenance_services.h"
#include "maintenance/tool/transaction.h"

namespace tolvane::maintenance {

// Throws on the first failure; the caller rolls the transaction back.
void InstallModels(const Installation& installation, Transaction& transaction,
                   const ModelInstall& models);

}  // namespace tolvane::maintenance
