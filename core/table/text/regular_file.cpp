#include "core/table/text/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "core/table/text/file_descriptor.h"

namespace tolvane::core {

std::vector<std::byte> ReadRegularFile(const std::filesystem::path& path,
                                       const RegularFileErrors& errors, std::uint64_t maxBytes) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    throw std::runtime_error(errors.open);
  }
  if (static_cast<std::uint64_t>(info.st_size) > maxBytes)
    throw std::runtime_error(errors.tooLarge);

  // Read exactly the size found by fstat; a file that shrinks meanwhile is a failed read.
  std::vector<std::byte> bytes(static_cast<std::size_t>(info.st_size));
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      throw std::runtime_error(errors.read);
    filled += static_cast<std::size_t>(got);
  }
  return bytes;
}

}  // namespace tolvane::core
