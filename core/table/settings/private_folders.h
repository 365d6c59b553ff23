#pragma once

// Folders that hold the user's typing are made readable by the user alone, wherever the data
// folder is.

#include <filesystem>
#include <system_error>

namespace tolvane::core {

// Creates the folder and its missing parents, each new one with mode 0700; existing folders keep
// their mode. Fails when the path ends at something other than a folder.
std::error_code CreatePrivateFolders(const std::filesystem::path& folder);

}  // namespace tolvane::core
