#pragma once

// Where the program's data and model are: the maintenance tool's install receipts, the active
// data root and the five-gram model file. "TOLVANE_TEST_CONFIG" in the environment (even
// empty) turns the receipts off; when non-empty, its file's folder is the data root.

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/property_list.h"

namespace tolvane::frontend {

inline constexpr char kTestConfigVariable[] = "TOLVANE_TEST_CONFIG";
inline constexpr char kModelFile[] = "Models/sentence-fivegram-mobile.bin";

// "Library/Application Support/org.tolvane.maintenance" in the home folder.
std::filesystem::path TLInstallReceiptFolder();

// The receipt of `component` ("base" or "sentence") as a dictionary; nothing when the file is
// missing or unreadable or receipts are off.
std::optional<platform::PropertyDictionary> TLInstallReceipt(std::string_view component);

// The test configuration's folder, else the base receipt's absolute "root", else
// "Library/Application Support/Tolvane" in the home folder.
std::filesystem::path TLActiveDataRoot();

// The configuration file: "TOLVANE_TEST_CONFIG" when non-empty, else the data root's
// "config.txt".
std::filesystem::path TLActiveConfiguration();

// The model file: the sentence receipt's root (absolute, else the data root's "整句扩展") +
// kModelFile, taken without looking at the disk when the receipt names a root; otherwise the
// bundle's own model when it exists, else that candidate.
std::filesystem::path TLActiveModel(const std::filesystem::path& resources);

}  // namespace tolvane::frontend
