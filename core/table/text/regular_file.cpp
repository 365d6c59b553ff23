/*
 * Opens a path once and does the type check and the reading through that one descriptor, so a path
 * swapped in between cannot change which file is read. The constructor stores a failure instead of
 * throwing it, and the two reading methods test it before they touch the descriptor. Nothing
 * rewinds the descriptor, so one object serves one read; the free functions build a temporary
 * object for each call.
 */
#include "core/table/text/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tolvane::core {
namespace {

RegularFileRead Failed(RegularFileFailure failure, int number) {
  RegularFileRead read;
  read.failure = failure;
  read.number = number;
  return read;
}

RegularFileFailure OpenFailure(int number) {
  if (number == ENOENT || number == ENOTDIR)
    return RegularFileFailure::kMissing;
  // O_NOFOLLOW reports a final link as ELOOP.
  return number == ELOOP ? RegularFileFailure::kNotRegular : RegularFileFailure::kOpen;
}

int OpenFlags(FinalLink link) {
  // O_NONBLOCK lets the open of a FIFO without a writer return at once, so the type check that
  // follows can refuse it.
  return O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY |
         (link == FinalLink::kRefuse ? O_NOFOLLOW : 0);
}

// Reads exactly bytes.size() bytes; false, with the error number, when a read fails or the
// file ends early.
bool ReadExactly(int fd, std::string& bytes, int& number) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0) {
      // A read of 0 bytes sets no errno, so a file that ends early is reported as EIO.
      number = got < 0 ? errno : EIO;
      return false;
    }
    filled += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

RegularFile::RegularFile(const std::filesystem::path& path, FinalLink link)
    : file_(::open(path.c_str(), OpenFlags(link))) {
  if (file_.get() < 0) {
    number_ = errno;
    failure_ = OpenFailure(number_);
  } else if (::fstat(file_.get(), &status_) != 0) {
    number_ = errno;
    failure_ = RegularFileFailure::kOpen;
  } else if (!S_ISREG(status_.st_mode)) {
    // fstat succeeded here, so errno holds no reason and the number is chosen from the file type.
    number_ = S_ISDIR(status_.st_mode) ? EISDIR : EINVAL;
    failure_ = RegularFileFailure::kNotRegular;
  }
}

RegularFileRead RegularFile::ReadAll(std::uint64_t maxBytes) const {
  if (failure_ != RegularFileFailure::kNone)
    return Failed(failure_, number_);
  // Tested before the buffer is sized, so an oversized file costs no memory; a size equal to the
  // limit passes.
  if (static_cast<std::uint64_t>(status_.st_size) > maxBytes)
    return Failed(RegularFileFailure::kTooLarge, EFBIG);
  RegularFileRead read;
  read.bytes.resize(static_cast<std::size_t>(status_.st_size));
  if (!ReadExactly(file_.get(), read.bytes, read.number))
    return Failed(RegularFileFailure::kRead, read.number);
  return read;
}

RegularFileRead TryReadRegularFile(const std::filesystem::path& path, std::uint64_t maxBytes,
                                   FinalLink link) {
  return RegularFile(path, link).ReadAll(maxBytes);
}

std::string RegularFile::ReadHead(std::size_t count) const {
  if (failure_ != RegularFileFailure::kNone)
    return {};
  // Capped at the file's size because ReadExactly treats an early end as a failure: asking for 16
  // bytes of a 10-byte file reads 10.
  std::string head(std::min<std::uint64_t>(count, status_.st_size), '\0');
  int ignored = 0;
  return ReadExactly(file_.get(), head, ignored) ? head : std::string();
}

std::string ReadRegularFileHead(const std::filesystem::path& path, std::size_t count) {
  return RegularFile(path).ReadHead(count);
}

std::vector<std::byte> ReadRegularFile(const std::filesystem::path& path,
                                       const RegularFileErrors& errors, std::uint64_t maxBytes) {
  RegularFileRead read = TryReadRegularFile(path, maxBytes);
  switch (read.failure) {
    case RegularFileFailure::kNone:
      break;
    case RegularFileFailure::kRead:
      throw std::runtime_error(errors.read);
    case RegularFileFailure::kTooLarge:
      throw std::runtime_error(errors.tooLarge);
    default:
      throw std::runtime_error(errors.open);
  }
  std::vector<std::byte> bytes(read.bytes.size());
  // data() of an empty vector may be null, which memcpy does not allow even for zero bytes.
  if (!bytes.empty())
    std::memcpy(bytes.data(), read.bytes.data(), bytes.size());
  return bytes;
}

}  // namespace tolvane::core
