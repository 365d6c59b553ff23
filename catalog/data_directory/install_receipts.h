#pragma once

// Where the data root is: the maintenance tool's install receipts (in the state folder
// platform/user_folders.h names) and the active data root they give. "TOLVANE_TEST_CONFIG" in
// the environment (even empty) turns the receipts off; when non-empty, its file's folder is the
// data root.

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/property_list.h"

namespace tolvane::catalog {

inline constexpr char kTestConfigVariable[] = "TOLVANE_TEST_CONFIG";

// The maintenance tool's state folder, which holds the receipts.
std::filesystem::path TLInstallReceiptFolder();

// The receipt of `component` ("base" or "sentence") as a dictionary; nothing when the file is
// missing or unreadable or receipts are off.
std::optional<platform::PropertyDictionary> TLInstallReceipt(std::string_view component);

// The test configuration's folder, else the base receipt's absolute "root", else the default
// data root.
std::filesystem::path TLActiveDataRoot();

}  // namespace tolvane::catalog
