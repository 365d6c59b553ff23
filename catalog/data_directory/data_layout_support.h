#pragma once

// Small file operations of the data-directory preparation; failures fill an Error of the domain
// "Tolvane.DataLayout" or pass a system error through.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/error.h"

namespace tolvane::catalog {

// Fills the error (when given) with a data-layout failure; always false. The system's own
// errors pass through platform::FailPosix.
bool TLDataLayoutFail(platform::Error* error, std::string message);

// The largest file read whole here: a table of the data root or the bundle may be as large as
// a lexicon image.
inline constexpr std::uint64_t kWholeFileLimit = std::uint64_t{256} << 20;

// The whole file of at most kWholeFileLimit bytes; nothing with the error set when it cannot be
// read (EFBIG for a larger one, EISDIR or EINVAL for one that is not regular).
std::optional<std::string> TLReadWholeFile(const std::filesystem::path& file,
                                           std::error_code& code);

}  // namespace tolvane::catalog
