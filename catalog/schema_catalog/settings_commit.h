#pragma once

// One settings commit under the settings lock: re-read the current group, merge the requested
// changes into it (three-way for selection keys and shortcuts, against the editor's baseline),
// validate the whole, and write it through the profile writer. Touches no catalog state, so it
// may run on any thread with values captured beforehand.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/settings/settings_document.h"
#include "platform/error.h"
#include "platform/file_lock.h"

namespace tolvane::catalog {

inline constexpr std::string_view kSettingsErrorDomain = "TolvaneSettings";
inline constexpr int kSettingsInvalidCode = 2;   // a change or the merged result is invalid
inline constexpr int kSettingsLockBusyCode = 3;  // the settings lock was not obtained
inline constexpr int kSettingsRefusedCode = 4;   // a switch or skin removal was refused

// Background commits wait this long for a busy settings lock, trying at this interval.
inline constexpr std::chrono::milliseconds kSettingsLockPatience{2000};
inline constexpr std::chrono::milliseconds kSettingsLockRetry{20};

// Keys to commit and their new values: the input options, "schema", "previousSchema", "skin",
// "vertical", "showAnnotations", "shortcuts", "fontSequence" and "fontSize"; any other key
// makes the commit invalid.
using SettingsChanges = SettingsDocument;
// The settings an editor started from (only "ordinarySelectionKeys" and "shortcuts" are used).
using SettingsSnapshot = SettingsDocument;

// What a commit needs to know of the running catalog, captured on the main thread.
struct CommitContext {
  std::vector<std::string> names;  // every schema name the catalog lists
  std::string selectedName;
  std::string lastOrdinaryName;
  // Resolves a stored skin name to its file; nothing when it does not resolve.
  std::function<std::optional<std::filesystem::path>(const std::string&)> skinURL;
};

platform::Error SettingsError(int code, std::string message);

// The settings lock of `settings`: its path + ".lock".
std::filesystem::path SettingsLockPath(const std::filesystem::path& settings);

// Creates the settings folder and takes the lock once; nothing when another holder has it or the
// folder or lock file cannot be made (then `failure` holds the system's text when given).
std::optional<platform::FileLock> TrySettingsLock(const std::filesystem::path& settings,
                                                  std::string* failure = nullptr);

// As TrySettingsLock, retrying every kSettingsLockRetry for at most kSettingsLockPatience.
std::optional<platform::FileLock> WaitForSettingsLock(const std::filesystem::path& settings,
                                                      std::string* failure = nullptr);

// The two layouts the hidden-candidates toggle switches between: candidates shown vertically
// without codes, and candidates hidden with the code shown.
SettingsChanges ShownCandidatesLayout();
SettingsChanges HiddenCandidatesLayout();

// Commits `changes` (with `baseline` for the merges, may be null) into the group of `settings`;
// with `toggleHidden` the changes become the other of the two layouts above. The committed
// settings, or nothing with `error` filled and nothing written. Call it holding the lock.
std::optional<SettingsDocument> CommitSettingsLocked(const std::filesystem::path& settings,
                                                     const SettingsChanges& changes,
                                                     const SettingsSnapshot* baseline,
                                                     bool toggleHidden,
                                                     const CommitContext& context,
                                                     platform::Error* error);

}  // namespace tolvane::catalog
