#pragma once

// The scratch folder of a test: a new empty folder below the system's temporary folder, removed
// with everything in it when the test is done with it.

#include <filesystem>

namespace tolvane::test_support {

class TemporaryFolder {
 public:
  // Throws std::runtime_error when no folder can be made. The path is canonical, so a test may
  // compare it with paths the code under test resolves.
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace tolvane::test_support
