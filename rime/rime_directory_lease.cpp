/*
 * Holds an exclusive flock through one open descriptor, so the lease lasts as long as that
 * descriptor does.
 */
#include "rime/rime_directory_lease.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tolvane::rime {

RimeDirectoryLease::~RimeDirectoryLease() {
  Release();
}

void RimeDirectoryLease::Release() {
  // Closing the descriptor drops the lock; the side file itself stays on disk.
  if (descriptor_ >= 0)
    ::close(descriptor_);
  descriptor_ = -1;
}

int RimeDirectoryLease::Acquire(const std::filesystem::path& path) {
  if (descriptor_ >= 0)
    return 0;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0)
    return errno;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    int code = S_ISREG(info.st_mode) ? errno : EINVAL;
    ::close(fd);
    return code;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, because close may overwrite errno.
    int code = errno;
    ::close(fd);
    return code;
  }
  descriptor_ = fd;
  return 0;
}

}  // namespace tolvane::rime
