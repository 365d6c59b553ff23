#pragma once

// Small file helpers of user words: whole-file reads into bytes, errors of the
// system's calls as "posix" errors.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "user_words/adjustment_file.h"

namespace tolvane::user_words {

// {"posix", number, strerror(number)}.
platform::Error PosixError(int number);

// Fills `error` (when given) with PosixError(number); returns false.
bool FailPosix(platform::Error* error, int number);

// The whole file's bytes (links followed). Nothing at `path` gives empty bytes when
// `absentIsEmpty`, else the ENOENT error. At most `limit` bytes are read: a longer file fails
// with EFBIG.
std::optional<Bytes> ReadFileBytes(const std::filesystem::path& path, platform::Error* error,
                                   bool absentIsEmpty = true, std::size_t limit = SIZE_MAX);

}  // namespace tolvane::user_words
