#pragma once

// Reads a whole regular file (symbolic links followed). The file is opened without blocking and
// refused unless it is a regular file, so a FIFO or device under a table's name cannot hang a load.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <vector>

namespace tolvane::core {

// The texts of the std::runtime_error thrown for each failure; each caller keeps its own.
struct RegularFileErrors {
  const char* open;      // missing, not permitted, or not a regular file
  const char* read;      // a read failed or ended before the size found on opening
  const char* tooLarge;  // larger than the limit
};

std::vector<std::byte> ReadRegularFile(
    const std::filesystem::path& path, const RegularFileErrors& errors,
    std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max());

}  // namespace tolvane::core
