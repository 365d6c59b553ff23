#pragma once

// Advisory exclusive locks between processes, taken on a side file ("config.txt.lock"). The side
// file is created with mode 0600 when missing and is never removed; a symbolic link in its place
// is refused. The lock is released when the FileLock is destroyed.

#include <chrono>
#include <filesystem>
#include <optional>

namespace tolvane::platform {

class FileLock {
 public:
  // Waits as long as another holder keeps the lock. Throws std::system_error when the side file
  // cannot be opened or locked.
  static FileLock Acquire(const std::filesystem::path& lockPath);
  // Takes the lock only if it is free now; nothing when another holder has it. Throws
  // std::system_error on other failures.
  static std::optional<FileLock> TryAcquire(const std::filesystem::path& lockPath);
  // Tries every `interval` until `duration` has passed; nothing when the lock stayed busy.
  static std::optional<FileLock> AcquireWithin(const std::filesystem::path& lockPath,
                                               std::chrono::milliseconds duration,
                                               std::chrono::milliseconds interval);

  ~FileLock();
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  explicit FileLock(int descriptor) : descriptor_(descriptor) {}
  int descriptor_ = -1;
};

}  // namespace tolvane::platform
