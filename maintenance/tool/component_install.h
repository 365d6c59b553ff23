#pragma once

// Installs or updates one component of one account from an installer application, inside the
// run's transaction. The base install verifies installer and program, stages a copy of the
// program, migrates the data directory into a staging folder and prepares it with the new
// program's resources, re-checks that no file changed during the copy, moves everything into
// place, keeps a backup of the replaced program and pairs receipt and component marker. The
// sentence install hands the models to the model service. Both refresh the maintenance entries.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "maintenance/tool/installation.h"
#include "maintenance/tool/maintenance_services.h"
#include "maintenance/tool/transaction.h"

namespace tolvane::maintenance {

void InstallComponent(const Installation& installation, Transaction& transaction,
                      const Json& options, const Json& plan, const MaintenanceServices& services);

// Checks an input-method program bundle and returns its version; with `verify` also its
// executable (an ELF program of this machine's architecture) and its manifest.
std::string Inspect(const std::string& application, bool verify);

// Builds the receipt {"component", "version", "root", "id", "installed": true} (keeping the
// previous receipt's id) and puts it in place as the root's marker.
Json Mark(Transaction& transaction, const std::string& root, std::string_view kind,
          const std::string& version, const Json& previousReceipt);

// Adds the fingerprint of the tree at `path` to `fingerprint`: relative path -> SHA-256 or
// "directory".
void Fingerprint(const std::string& path, const std::string& relative, Json& fingerprint);

// Copies a file or folder to a destination that must not exist and proves the copy equal.
void VerifiedCopy(const std::string& source, const std::string& destination);

// Lets what the user already has at `source` win over the prepared `destination`.
void PreserveExisting(const std::string& source, const std::string& destination);

// Copies a bundle (the stand-in of the system's bundle copier); the destination must not exist.
void CopyBundle(const std::string& source, const std::string& destination);

}  // namespace tolvane::maintenance
