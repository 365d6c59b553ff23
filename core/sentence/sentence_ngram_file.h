#pragma once

// Which kind of model a file holds, told by its first bytes without blocking on a FIFO or
// device put in its place.

#include <filesystem>

namespace tolvane::core {

// Whether the file begins as an "NRSKNM01" image does (the rest is checked when it is mapped).
bool IsSentenceNgramImage(const std::filesystem::path& path);

}  // namespace tolvane::core
