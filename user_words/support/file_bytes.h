#pragma once

// Small file helpers of user words: whole-file reads into bytes, errors of the
// system's calls as "posix" errors.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace tolvane::user_words {

using Bytes = std::vector<std::uint8_t>;

// {"posix", number, strerror(number)}.
platform::Error PosixError(int number);

// Fills `error` (when given) with PosixError(number); returns false.
using platform::FailPosix;

// The whole regular file's bytes (links followed). Nothing at `path` gives empty bytes when
// `absentIsEmpty`, else the ENOENT error. A file longer than `limit` fails with EFBIG; a FIFO,
// device or folder with EINVAL or EISDIR.
std::optional<Bytes> ReadFileBytes(const std::filesystem::path& path, platform::Error* error,
                                   bool absentIsEmpty = true, std::size_t limit = SIZE_MAX);

}  // namespace tolvane::user_words
