/*
 * Wraps the core regular-file reader, turning a failed read into a posix error with the system's
 * text for the number.
 */
#include "user_words/support/file_bytes.h"

#include <cstring>

#include "core/table/text/regular_file.h"

namespace tolvane::user_words {

platform::Error PosixError(int number) {
  return {"posix", number, std::strerror(number)};
}

std::optional<Bytes> ReadFileBytes(const std::filesystem::path& path, platform::Error* error,
                                   bool absentIsEmpty, std::size_t limit) {
  core::RegularFileRead read = core::TryReadRegularFile(path, limit);
  // Only a missing file is turned into empty bytes; other failures reach the caller whatever
  // absentIsEmpty says.
  if (read.failure == core::RegularFileFailure::kMissing && absentIsEmpty) {
    return Bytes{};
  }
  if (!read) {
    FailPosix(error, read.number);
    return std::nullopt;
  }
  return Bytes(read.bytes.begin(), read.bytes.end());
}

}  // namespace tolvane::user_words
