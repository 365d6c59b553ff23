#pragma once

// The start-up steps shared by window modes and the service: the receipt checks, the data
// directory and the one schema catalog. Each returns an exit status when the start must end.

#include <filesystem>
#include <optional>

namespace tolvane::app {

// Without "TOLVANE_TEST_CONFIG" in the environment: a base receipt whose "root" is no string
// (or that cannot be read) is damaged, and a receipt-named data root whose configuration folder
// is missing is offline; both end the start with 5.
std::optional<int> CheckInstallReceipts(const std::filesystem::path& configuration);

// Brings the data directory up to date and tells the skin library the bundle is editable.
std::optional<int> PrepareDataDirectory(const std::filesystem::path& resources,
                                        const std::filesystem::path& configuration);

// Creates catalog::TLCatalog; its Rime schemas come from the Rime bridge.
std::optional<int> CreateCatalog(const std::filesystem::path& resources,
                                 const std::filesystem::path& configuration, bool service);

}  // namespace tolvane::app
