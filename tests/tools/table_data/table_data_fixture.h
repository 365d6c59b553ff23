#pragma once

#include <filesystem>
#include <string_view>

#include "tests/support/temporary_folder.h"

namespace tolvane::tools::testing {

using TemporaryFolder = test_support::TemporaryFolder;

// Writes UTF-8 bytes to a file, creating its folder.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tolvane::tools::testing
