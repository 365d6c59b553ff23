#pragma once

// What killed writers leave in a data root: temporary files of atomic writes (settings, user
// adjustments, Rime files, the baseline) and staging folders of imports and restorations.
// Preparation sweeps them at every start, before anything reads the data root.

#include <filesystem>

namespace tolvane::catalog {

// Removes the program's own leftovers older than core::kLeftoverAge from the data root's known
// folders; returns how many were removed.
std::size_t TLSweepDataLeftovers(const std::filesystem::path& dataRoot);

}  // namespace tolvane::catalog
