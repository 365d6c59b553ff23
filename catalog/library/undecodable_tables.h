#pragma once

// A table source of the user's library that is no text at all (control characters or byte
// sequences that no encoding of a table allows) and gives no coded row is of no use to its
// schema and would leave it with nothing to type. Such a file is set aside for the user, so a
// built-in schema reads the bundle's tables again. A file with any coded row stays, however
// damaged its other lines are.

#include <filesystem>
#include <vector>

namespace tolvane::catalog {

// Renames every such table source of `folder` "<name>.无法读取-<UTC time>" beside it, telling
// the system log where it went; the new paths. Any thread.
std::vector<std::filesystem::path> TLSetAsideUndecodableTables(const std::filesystem::path& folder);

}  // namespace tolvane::catalog
