#pragma once

// The draft checkpoint: unsaved edits of the settings window kept in
// ".tolvane/settings-draft.json" of the data root while the maintenance tool replaces files, and
// restored each time the window opens until a save, a reload or a discard removes the file.

#include <filesystem>
#include <optional>

#include "settings_window/model/settings_draft.h"

namespace tolvane::settings_window {

inline constexpr int kCheckpointVersion = 1;

// The checkpoint file of a data root whose native schema library is `tableLibrary` (its "码表").
std::filesystem::path SettingsCheckpointPath(const std::filesystem::path& tableLibrary);

// Writes {"version", "changes", "baseline", "section"} atomically, creating the folder; false
// when the folder or the file cannot be written.
bool WriteSettingsCheckpoint(const std::filesystem::path& file, const SettingsDraft& draft,
                             std::size_t section);

struct RestoredCheckpoint {
  bool conflict = false;               // a restored setting also changed meanwhile
  std::optional<std::size_t> section;  // the page that was shown
};

// Lays a checkpoint's changes over `draft` where the current baseline still has the key with a
// value of a compatible kind; nothing when the file is absent or not a version-1 checkpoint.
std::optional<RestoredCheckpoint> RestoreSettingsCheckpoint(const std::filesystem::path& file,
                                                            SettingsDraft& draft);

// Removes the file; errors are ignored.
void DiscardSettingsCheckpoint(const std::filesystem::path& file);

}  // namespace tolvane::settings_window
