#pragma once

// Brings a data root up to date with the installed program before anything reads it: creates
// the root and ".tolvane", serialises preparers on ".tolvane/layout.lock", moves an older
// layout aside into "备份/迁移前-macOS-v1" and merges it in (only filling gaps), fills a new
// settings file with defaults, and copies the bundle's editable resources
// ("editable-resources.json") in without ever replacing a copy the user changed. What was
// installed is recorded in ".tolvane/baseline.json"; ".tolvane/editable-resources.version"
// stamps the installation prepared, so an unchanged installation costs one stamp computation.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace tolvane::catalog {

inline constexpr std::string_view kDataLayoutErrorDomain = "Tolvane.DataLayout";

// Prepares the data root that holds `configuration`, from the bundle's resource folder.
// Settings files are rewritten under the settings lock as well as the layout lock.
bool TLPrepareDataDirectory(const std::filesystem::path& resources,
                            const std::filesystem::path& configuration, platform::Error* error);

// Puts back the built-in ".ssf" skins under "Skins/" that are missing from the data root; takes
// no lock (an exclusive rename makes concurrent restorers safe) and leaves the baseline alone.
bool TLRestoreMissingSkins(const std::filesystem::path& resources,
                           const std::filesystem::path& dataRoot, platform::Error* error);

// The default "字体大小" when it reads as a number from 3 to 200, else 20.
double TLDefaultAppearanceFontSize();

// The default "SSF皮肤", or the empty string.
std::string TLDefaultSkinName();

}  // namespace tolvane::catalog
