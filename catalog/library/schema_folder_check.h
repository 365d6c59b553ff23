#pragma once

// A schema loads with whatever of its library folder can serve. Before it loads, a table
// source, the user adjustments or the learning journal there that cannot be read, or holds
// nothing its reader can use, is set aside for the user ("<name>.无法读取-<UTC time>"); one that
// is no regular file at all (a folder, a FIFO) is passed over. The user is told of each once
// (catalog/data_directory/unusable_data_file.h). Any thread.

#include <filesystem>

namespace tolvane::catalog {

void TLCheckSchemaFolderFiles(const std::filesystem::path& folder);

}  // namespace tolvane::catalog
