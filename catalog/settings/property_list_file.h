#pragma once

// Property-list files (install receipts, the bundle's Info.plist, the program's own defaults,
// the maintenance journal) read through the one reader of regular files.

#include <filesystem>

#include "platform/property_list.h"

namespace tolvane::catalog {

// Reads and parses the file at `path`; throws std::runtime_error when it is missing, no regular
// file (a FIFO or device is refused at once), larger than kPropertyListFileLimit, or no property
// list.
platform::PropertyValue ReadPropertyListFile(const std::filesystem::path& path);

// Far above any receipt, journal or Info.plist of the program.
inline constexpr std::uint64_t kPropertyListFileLimit = std::uint64_t{16} << 20;

}  // namespace tolvane::catalog
