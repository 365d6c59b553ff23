#pragma once

// Listing of a folder's regular files, so that readers never open a FIFO, socket or device that
// happens to carry a table's name.

#include <filesystem>
#include <vector>

namespace tolvane::core {

// The regular files (symbolic links followed) directly inside `folder`, in listing order.
// Errors of listing the folder propagate as std::filesystem::filesystem_error.
std::vector<std::filesystem::path> ListRegularFiles(const std::filesystem::path& folder);

}  // namespace tolvane::core
