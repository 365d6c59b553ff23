#pragma once

// File-maintenance operations of the bridge, each run inside a maintenance window: the data tool
// works on the utility queue while no session uses the engine, the window then finishes in
// success whatever the tool answered, and the tool's result reaches only the completion, called
// on the main queue. Each answers false with a Chinese message when the window cannot open.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/error.h"
#include "rime/rime_source_tools.h"
#include "rime/rime_user_dictionary_tools.h"

namespace tolvane::rime {

using RimeFolderDone =
    std::function<void(const std::optional<std::filesystem::path>&, const platform::Error&)>;
using RimeImportDone =
    std::function<void(const std::optional<MergedImport>&, const platform::Error&)>;
using RimeSnapshotDone =
    std::function<void(const std::optional<PreparedSnapshot>&, const platform::Error&)>;

bool TLBackupRimeUserDictionaries(const std::filesystem::path& destination, RimeFolderDone done,
                                  std::string* error, bool snapshot);
bool TLImportRimeUserDictionary(const std::string& name, const std::string& data,
                                RimeImportDone done, std::string* error);
bool TLRestoreRimeSnapshot(const std::string& data, RimeSnapshotDone done, std::string* error);

using RimeRestoreDone =
    std::function<void(const std::optional<RestoredRimeSources>&, const platform::Error&)>;
using RimeImportSourcesDone =
    std::function<void(const std::vector<std::string>&, const platform::Error&)>;

// Backs up the sources of both Rime folders into `destination`.
bool TLBackupRimeSources(const std::filesystem::path& destination, RimeFolderDone done,
                         std::string* error);
// Restores a prepared source backup; the catalog is refreshed before `done` runs.
bool TLRestoreRimeSourceBackup(std::shared_ptr<TLPreparedRimeSources> prepared,
                               const std::filesystem::path& backupDestination, RimeRestoreDone done,
                               std::string* error);
// Installs a folder of schema sources into the user folder (deploys nothing: a new schema is
// deployed when first prepared). `done` gets the installed menu names.
bool TLImportRimeSourceDirectory(const std::filesystem::path& folder, RimeImportSourcesDone done,
                                 std::string* error);
bool TLRimeImportingSources();

}  // namespace tolvane::rime
