#pragma once

// Whether a relative path may be used under a base folder without leaving it: not empty, not
// absolute, no "." or ".." component, and no existing component is a symbolic link (a component
// that does not exist yet is fine; any other status error refuses the path).

#include <filesystem>

namespace tolvane::catalog {

bool TLSafeRelativePath(const std::filesystem::path& base, const std::filesystem::path& relative);

}  // namespace tolvane::catalog
