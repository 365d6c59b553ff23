#pragma once

// Small file operations of the data-directory preparation; failures fill an Error of the domain
// "Tolvane.DataLayout" or pass a system error through.

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/error.h"

namespace tolvane::catalog {

// Fills the error (when given) with a data-layout failure; always false.
bool TLDataLayoutFail(platform::Error* error, std::string message);
// Fills the error with the system's own error; always false.
bool TLSystemFail(platform::Error* error, std::error_code code);

// The whole file; nothing with the error set when it cannot be read.
std::optional<std::string> TLReadWholeFile(const std::filesystem::path& file,
                                           std::error_code& code);

}  // namespace tolvane::catalog
