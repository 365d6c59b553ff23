#pragma once

// The background steps of a maintenance window: the deployment (lease, editable sources, engine
// initialisation, patch checks, the engine's maintenance and the schema deployments) and the
// user-dictionary synchronisation. Each ends the window through TLFinishRimeMaintenance.

#include <filesystem>
#include <optional>
#include <string>

namespace tolvane::rime {

struct DeployJob {
  std::filesystem::path shared;
  std::filesystem::path user;
  std::filesystem::path logFolder;
  bool restart = false;
  std::string schemaName;  // also deploy this schema's source; empty for none
};

void RunDeployWorker(const DeployJob& job);
void RunSyncWorker();

// The lock file of a user folder: beside its symlink-resolved path, "<name>.runtime.lock".
std::filesystem::path RimeLockFilePath(const std::filesystem::path& user);

}  // namespace tolvane::rime
