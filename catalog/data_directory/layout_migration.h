#pragma once

// The first run after an upgrade from the older layout: its items ("UserLexicons",
// "NativeTables", "Rime", "Fonts", "RimeLogs", "preferences.json" and two lock files) move into
// the backup folder and their contents are merged into the new layout, filling only what is
// missing; the old JSON settings merge under the current ones.

#include <filesystem>

#include "platform/error.h"

namespace tolvane::catalog {

inline constexpr char kLayoutBackupFolder[] = "备份/迁移前-macOS-v1";

bool TLMigrateOlderLayout(const std::filesystem::path& dataRoot,
                          const std::filesystem::path& configuration,
                          const std::filesystem::path& backup, platform::Error* error);

// Copies what `source` has and `destination` lacks: a missing destination receives the whole
// item (through a staging sibling), folders merge entry by entry, and an existing file, a
// symbolic link or a ".userdb" folder whose destination exists is left as it is.
bool TLMergeLayoutItem(const std::filesystem::path& source,
                       const std::filesystem::path& destination, platform::Error* error);

}  // namespace tolvane::catalog
