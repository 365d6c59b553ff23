#pragma once

// The lease that keeps a second process away from one Rime user data folder: an exclusive,
// non-blocking flock on a side file, held until the lease is destroyed.

#include <filesystem>

namespace tolvane::rime {

class RimeDirectoryLease {
 public:
  RimeDirectoryLease() = default;
  ~RimeDirectoryLease();
  RimeDirectoryLease(const RimeDirectoryLease&) = delete;
  RimeDirectoryLease& operator=(const RimeDirectoryLease&) = delete;

  // Takes the lease on `path` (created with mode 0600 when missing, never through a symbolic
  // link). Returns 0, EWOULDBLOCK when another holder has it, EINVAL when `path` is not a regular
  // file, or the errno of the failed step. A lease already held answers 0 at once.
  int Acquire(const std::filesystem::path& path);
  bool Held() const { return descriptor_ >= 0; }
  // Gives the lease up (the program's end, or a test that starts afresh).
  void Release();

 private:
  int descriptor_ = -1;
};

}  // namespace tolvane::rime
