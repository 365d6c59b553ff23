#pragma once

// Where the program's configuration and model are, from the install receipts and the active data
// root (catalog/data_directory/install_receipts.h).

#include <filesystem>
#include <optional>
#include <string_view>

#include "catalog/data_directory/install_receipts.h"

namespace tolvane::frontend {

using catalog::kTestConfigVariable;
using catalog::TLActiveDataRoot;
using catalog::TLInstallReceipt;
using catalog::TLInstallReceiptFolder;
inline constexpr char kModelFile[] = "Models/sentence-fivegram-mobile.bin";

// The configuration file: "TOLVANE_TEST_CONFIG" when non-empty, else the data root's
// "config.txt".
std::filesystem::path TLActiveConfiguration();

// The model file: the sentence receipt's root (absolute, else the data root's "整句扩展") +
// kModelFile, taken without looking at the disk when the receipt names a root; otherwise the
// bundle's own model when it exists, else that candidate.
std::filesystem::path TLActiveModel(const std::filesystem::path& resources);

}  // namespace tolvane::frontend
