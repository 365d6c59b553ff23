#pragma once

// Read-only views of the bridge for maintenance: the published dictionary targets, the engine's
// sync folder and a plain-text diagnostic report.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "rime/rime_dictionary_targets.h"

namespace tolvane::rime {

// The targets published by the last successful deployment while the engine is ready.
std::vector<RimeDictionaryTarget> TLRimeUserDictionaryTargets();
// The engine's user-data sync folder, only while ready and initialised.
std::optional<std::filesystem::path> TLRimeUserSyncDirectory();
// The bridge's state, schemas and this process's maintenance record, as text.
std::string TLRimeDiagnosticSummary();

}  // namespace tolvane::rime
