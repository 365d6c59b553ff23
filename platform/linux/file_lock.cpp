/*
 * Holds an exclusive flock on a lock file for as long as a FileLock object lives. Acquire waits
 * without limit, TryAcquire makes one attempt, and AcquireWithin repeats TryAcquire until a
 * deadline. A lock held elsewhere gives an empty result, while other failures throw
 * std::system_error. The lock belongs to the opened file, so two FileLocks on one path exclude
 * each other even within one process.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

namespace tolvane::platform {
namespace {

int openLockFile(const std::filesystem::path& lockPath) {
  // Without O_CLOEXEC a started program would inherit the descriptor and keep the lock held after
  // this process lets go.
  const int descriptor = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (descriptor < 0) {
    throw std::system_error(errno, std::generic_category(),
                            "Cannot open lock file " + lockPath.string());
  }
  return descriptor;
}

// Returns false when another holder has the lock and `wait` is off.
bool lock(int descriptor, bool wait, const std::filesystem::path& lockPath) {
  const int operation = wait ? LOCK_EX : LOCK_EX | LOCK_NB;
  while (::flock(descriptor, operation) != 0) {
    if (errno == EINTR)
      continue;
    // close may change errno, so the value is kept first.
    const int error = errno;
    // The descriptor stays open here and the caller closes it; on the throwing path below it is
    // closed before the throw.
    if (error == EWOULDBLOCK)
      return false;
    ::close(descriptor);
    throw std::system_error(error, std::generic_category(), "Cannot lock " + lockPath.string());
  }
  return true;
}

}  // namespace

FileLock FileLock::Acquire(const std::filesystem::path& lockPath) {
  const int descriptor = openLockFile(lockPath);
  // With waiting on, flock blocks instead of reporting a held lock, so the result needs no test.
  lock(descriptor, true, lockPath);
  return FileLock(descriptor);
}

std::optional<FileLock> FileLock::TryAcquire(const std::filesystem::path& lockPath) {
  const int descriptor = openLockFile(lockPath);
  if (!lock(descriptor, false, lockPath)) {
    ::close(descriptor);
    return std::nullopt;
  }
  return FileLock(descriptor);
}

std::optional<FileLock> FileLock::AcquireWithin(const std::filesystem::path& lockPath,
                                                std::chrono::milliseconds duration,
                                                std::chrono::milliseconds interval) {
  const auto deadline = std::chrono::steady_clock::now() + duration;
  for (;;) {
    if (auto held = TryAcquire(lockPath))
      return held;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline)
      return std::nullopt;
    // The last sleep is cut to the time left. With a duration of 100 ms and an interval of 30 ms,
    // tries fall at about 0, 30, 60, 90 and 100 ms; a duration of zero gives one try.
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(interval, deadline - now));
  }
}

FileLock::~FileLock() {
  // Closing the descriptor releases the lock.
  if (descriptor_ >= 0)
    ::close(descriptor_);
}

FileLock::FileLock(FileLock&& other) noexcept : descriptor_(other.descriptor_) {
  // -1 marks an object that holds nothing, so its destructor does not close the descriptor a
  // second time.
  other.descriptor_ = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0)
      ::close(descriptor_);
    descriptor_ = other.descriptor_;
    other.descriptor_ = -1;
  }
  return *this;
}

}  // namespace tolvane::platform
