#pragma once

// The one reader of whole files. A file is opened without blocking and refused unless it is a
// regular file, so a FIFO or device put in place of a table, a setting or a word list never
// hangs its reader; a file above the caller's limit is refused before anything is read.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/table/text/file_descriptor.h"

namespace tolvane::core {

enum class RegularFileFailure {
  kNone,
  kMissing,     // nothing at the path (ENOENT or ENOTDIR)
  kOpen,        // the open failed otherwise, for instance not permitted
  kNotRegular,  // a folder, FIFO, device, socket, or a final link when links are not followed
  kRead,        // a read failed or the file shrank while it was read
  kTooLarge,    // larger than the limit
};

enum class FinalLink { kFollow, kRefuse };

inline constexpr std::uint64_t kNoFileLimit = std::numeric_limits<std::uint64_t>::max();

struct RegularFileRead {
  RegularFileFailure failure = RegularFileFailure::kNone;
  // The system's error number of the failure: that of open or read, EISDIR or EINVAL for a file
  // that is not regular, EFBIG for one above the limit; 0 on success.
  int number = 0;
  std::string bytes;

  explicit operator bool() const { return failure == RegularFileFailure::kNone; }
};

// A regular file opened for reading, for a caller that looks at its status before it reads.
class RegularFile {
 public:
  explicit RegularFile(const std::filesystem::path& path, FinalLink link = FinalLink::kFollow);

  RegularFileFailure failure() const { return failure_; }
  int number() const { return number_; }
  // The status found on opening; valid when failure() is kNone.
  const struct stat& status() const { return status_; }
  // The whole file, up to the size found on opening.
  RegularFileRead ReadAll(std::uint64_t maxBytes = kNoFileLimit) const;
  // At most the first `count` bytes; empty when the file failed to open or a read failed.
  std::string ReadHead(std::size_t count) const;

 private:
  FileDescriptor file_;
  struct stat status_ {};
  RegularFileFailure failure_ = RegularFileFailure::kNone;
  int number_ = 0;
};

// The whole file, read up to the size found on opening. Never throws for the file's sake.
RegularFileRead TryReadRegularFile(const std::filesystem::path& path,
                                   std::uint64_t maxBytes = kNoFileLimit,
                                   FinalLink link = FinalLink::kFollow);

// At most the first `count` bytes of a regular file, as far as it can be read; empty for
// anything else. Never blocks on a FIFO or device.
std::string ReadRegularFileHead(const std::filesystem::path& path, std::size_t count);

// The texts of the std::runtime_error thrown for each failure; each caller keeps its own.
struct RegularFileErrors {
  const char* open;      // missing, not permitted, or not a regular file
  const char* read;      // a read failed or ended before the size found on opening
  const char* tooLarge;  // larger than the limit
};

// TryReadRegularFile for callers that report failures as exceptions.
std::vector<std::byte> ReadRegularFile(const std::filesystem::path& path,
                                       const RegularFileErrors& errors,
                                       std::uint64_t maxBytes = kNoFileLimit);

}  // namespace tolvane::core
