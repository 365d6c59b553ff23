#include "core/table/settings/atomic_file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>
#include <system_error>

namespace tolvane::core {
namespace {

namespace fs = std::filesystem;

// Owns a descriptor; Close reports the failure that a plain destructor would swallow.
class WriteDescriptor {
 public:
  explicit WriteDescriptor(int fd) : fd_(fd) {}
  WriteDescriptor(const WriteDescriptor&) = delete;
  WriteDescriptor& operator=(const WriteDescriptor&) = delete;
  ~WriteDescriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  int get() const { return fd_; }
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Removes the temporary file unless the rename took it.
class TemporaryName {
 public:
  explicit TemporaryName(fs::path path) : path_(std::move(path)) {}
  TemporaryName(const TemporaryName&) = delete;
  TemporaryName& operator=(const TemporaryName&) = delete;
  ~TemporaryName() {
    if (!path_.empty()) {
      const int saved = errno;
      ::unlink(path_.c_str());
      errno = saved;
    }
  }
  const fs::path& path() const { return path_; }
  void Release() { path_.clear(); }

 private:
  fs::path path_;
};

constexpr int kMaxLinkDepth = 40;
constexpr int kMaxNameAttempts = 64;

// The file a chain of symbolic links ends at (the path itself when it is no link).
fs::path FollowLinks(fs::path path) {
  std::error_code error;
  for (int depth = 0; depth < kMaxLinkDepth && fs::is_symlink(path, error); ++depth) {
    const fs::path target = fs::read_symlink(path, error);
    if (error) {
      break;
    }
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path;
}

constexpr std::string_view kTemporaryMark = ".tmp-";

fs::path TemporarySibling(const fs::path& target) {
  static std::atomic<unsigned long> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  std::string name = "." + target.filename().string() + std::string(kTemporaryMark) +
                     std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + "-" +
                     std::to_string(stamp & 0xFFFFFF);
  return target.parent_path() / name;
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) {
      continue;
    }
    if (wrote <= 0) {
      return false;
    }
    done += std::size_t(wrote);
  }
  return true;
}

// Best effort: the rename has already happened, so a folder that cannot be flushed is no
// reason to report the write as failed.
void SyncFolder(const fs::path& folder) {
  WriteDescriptor dir(
      ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) {
    ::fsync(dir.get());
  }
}

}  // namespace

bool IsAtomicWriteTemporary(std::string_view fileName) {
  const std::size_t mark = fileName.rfind(kTemporaryMark);
  if (!fileName.starts_with('.') || mark == std::string_view::npos || mark < 2)
    return false;
  std::string_view numbers = fileName.substr(mark + kTemporaryMark.size());
  for (int part = 0; part < 3; ++part) {
    const std::size_t digits = numbers.find_first_not_of("0123456789");
    const std::size_t length = digits == std::string_view::npos ? numbers.size() : digits;
    if (length == 0)
      return false;
    numbers.remove_prefix(length);
    if (part < 2) {
      if (!numbers.starts_with('-'))
        return false;
      numbers.remove_prefix(1);
    }
  }
  return numbers.empty();
}

bool WriteFileAtomically(const fs::path& path, std::span<const std::uint8_t> bytes,
                         NewFile access) noexcept {
  try {
    if (path.empty() || path.native().find('\0') != std::string::npos) {
      errno = EINVAL;
      return false;
    }
    const fs::path target = FollowLinks(path);
    struct stat existing {};
    const bool keepMode = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);

    int fd = -1;
    fs::path temporary;
    for (int attempt = 0; attempt < kMaxNameAttempts && fd < 0; ++attempt) {
      temporary = TemporarySibling(target);
      fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                  access == NewFile::kPrivate ? 0600 : 0666);
      if (fd < 0 && errno != EEXIST) {
        return false;
      }
    }
    if (fd < 0) {
      return false;
    }
    WriteDescriptor file(fd);
    TemporaryName cleanup(temporary);
    if (keepMode && ::fchmod(file.get(), existing.st_mode & 07777) != 0) {
      return false;
    }
    if (!WriteAll(file.get(), bytes) || ::fsync(file.get()) != 0 || !file.Close()) {
      return false;
    }
    if (::rename(cleanup.path().c_str(), target.c_str()) != 0) {
      return false;
    }
    cleanup.Release();
    SyncFolder(target.parent_path());
    return true;
  } catch (...) {
    errno = ENOMEM;
    return false;
  }
}

}  // namespace tolvane::core
