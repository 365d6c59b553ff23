#include "user_words/support/file_bytes.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/table/text/file_descriptor.h"

namespace tolvane::user_words {

platform::Error PosixError(int number) {
  return {"posix", number, std::strerror(number)};
}

bool FailPosix(platform::Error* error, int number) {
  if (error != nullptr) {
    *error = PosixError(number);
  }
  return false;
}

std::optional<Bytes> ReadFileBytes(const std::filesystem::path& path, platform::Error* error,
                                   bool absentIsEmpty, std::size_t limit) {
  core::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) {
    if (errno == ENOENT && absentIsEmpty) {
      return Bytes{};
    }
    FailPosix(error, errno);
    return std::nullopt;
  }
  Bytes bytes;
  std::array<std::uint8_t, 65536> chunk{};
  for (;;) {
    ssize_t got = ::read(file.get(), chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      FailPosix(error, errno);
      return std::nullopt;
    }
    if (got == 0) {
      return bytes;
    }
    if (bytes.size() + static_cast<std::size_t>(got) > limit) {
      FailPosix(error, EFBIG);
      return std::nullopt;
    }
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
  }
}

}  // namespace tolvane::user_words
