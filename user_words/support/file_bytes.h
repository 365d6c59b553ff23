#pragma once

// Small file and text helpers of user words: whole-file reads into bytes, errors of the
// system's calls as "posix" errors, and strict UTF-8 in both directions.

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

// The text of well-formed UTF-8 bytes; nothing otherwise.
std::optional<std::u16string> DecodeUtf8(const Bytes& bytes);

// UTF-8 without byte-order mark, as a byte string (messages, names, JSON).
std::string Utf8(std::u16string_view text);
std::u16string Utf16(std::string_view utf8);

}  // namespace tolvane::user_words
