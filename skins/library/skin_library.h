#pragma once

// Where SSF skins live, how a stored skin name becomes a file safely, which skins are listed
// and under which names, and how skins are imported, removed, exported and restored.
//
// Stored names: "" (no skin), a relative ".ssf" path (a built-in skin, or its editable copy in
// the user skin directory once the bundle is in editable mode) or "@user/" + a path in the user
// skin directory (an imported skin is "@user/<UUID>/<file>"). Never absolute, never a ".."
// component or a component starting with ".". All operations belong to the main thread.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "skins/prepare/skin_preparation.h"

namespace tolvane::skin {

inline constexpr const char* kSkinErrorDomain = "TolvaneSkin";
inline constexpr const char* kPosixErrorDomain = "POSIX";
inline constexpr std::uint64_t kMaxImportBytes = 67108864;

// What the library needs from the program that runs it; `apps/` connects these.
struct SkinLibraryEnvironment {
  // The bundle's resources folder (holding the read-only "Skins").
  std::function<std::filesystem::path()> bundleResources;
  // The active data root (its "Skins" is the user skin directory).
  std::function<std::filesystem::path()> dataRoot;
  // A new random UUID in upper-case canonical text.
  std::function<std::string()> newUuid;
  // The listing order of display names; byte order when unset.
  std::function<bool(const std::string&, const std::string&)> displayOrder;
};
void TLConfigureSkinLibrary(SkinLibraryEnvironment environment);

std::filesystem::path TLUserSkinDirectory();
std::filesystem::path TLRemovedSkinDirectory();

// Plain names resolve into the user skin directory from now on when `resources` is the
// bundle's resources folder; an empty path ends editable mode.
void TLUseEditableSkinLibrary(const std::filesystem::path& resources);

// The file a stored name stands for (as built, links not resolved), or nothing when the name
// breaks the grammar or its resolved path leaves its base folder.
std::optional<std::filesystem::path> SkinURLInResources(const std::string& name,
                                                        const std::filesystem::path& resources);
std::optional<std::filesystem::path> TLSkinURL(const std::string& name);

// Stored names of every listed skin, sorted by display name.
std::vector<std::string> TLSkinFilesInResources(const std::filesystem::path& resources);
std::vector<std::string> TLSkinFiles();

// "系统外观" for "", else the file name without extension, "我的 · " first for "@user/" names.
std::string TLSkinDisplayName(const std::string& name);

// Moves an imported skin into ".Removed" with its origin; the new file, or nothing and `error`.
std::optional<std::filesystem::path> TLArchiveSkin(const std::string& name, platform::Error* error);

// Imports a file as a new "@user/<UUID>/<file>" skin after checking that it prepares.
std::optional<std::string> TLImportSkin(const std::filesystem::path& file, platform::Error* error);

// Writes the skin's bytes to `destination` (outside every library folder).
bool ExportSkin(const std::string& name, const std::filesystem::path& destination, bool overwrite,
                platform::Error* error);
bool TLExportSkin(const std::string& name, const std::filesystem::path& destination,
                  platform::Error* error);

// Puts a removed skin back under its old name; never overwrites and keeps the removed copy.
std::optional<std::string> TLRestoreSkin(const std::filesystem::path& removedFile,
                                         platform::Error* error);

// A skin of the user skin directory that did not prepare (its definition or an image fails, or
// it is past the budgets) would fail at every later try: renames it "<name>.无法读取-<UTC time>"
// beside it, kept for the user, and tells them; the new path. Nothing for a file outside the user
// skin directory (the bundle's skins are not the user's to move) or that is no regular file.
std::optional<std::filesystem::path> TLSetAsideUndrawableSkin(const std::filesystem::path& file);

// Prepares `file` as TLPrepareSkinAsync does, and sets a skin that did not prepare aside (as
// above) before `completion` hears of it. Main thread.
SkinPreparationHandle TLPrepareLibrarySkinAsync(const std::optional<std::filesystem::path>& file,
                                                PreparedSkinCompletion completion);

}  // namespace tolvane::skin
