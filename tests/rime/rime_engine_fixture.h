#pragma once

// One bridge started for a whole test program over a fresh data root, for tests that share a
// deployed engine instead of deploying again for every case.

#include <filesystem>
#include <string>
#include <string_view>

namespace tolvane::rime::testing {

// Starts the bridge the first time (the catalog's naming installed, the bundle's Rime folder
// deployed into "<root>/码表/Rime"); true when the engine is ready.
bool StartSharedEngine();
// Stops the engine and removes the data root.
void StopSharedEngine();
std::filesystem::path SharedDataRoot();
std::filesystem::path SharedUserFolder();

// Drops "<id>.schema.yaml" with `source` into the user folder and deploys it on demand; true
// when the schema is available.
bool DeploySchemaSource(const std::string& id, std::string_view source);

}  // namespace tolvane::rime::testing
