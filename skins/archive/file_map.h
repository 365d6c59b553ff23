#pragma once

// The contents of a skin archive: normalised archive path to file bytes.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tolvane::skin {

using Bytes = std::vector<std::uint8_t>;

// Keys have passed archivePath, so they are unique, lower-case where the source had ASCII
// capitals, "/"-separated and free of empty, "." and ".." components. Ordered by code unit.
using FileMap = std::map<std::u16string, Bytes>;

}  // namespace tolvane::skin
