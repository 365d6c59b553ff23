#pragma once

// The scratch folder of a test: a new empty folder below the system's temporary folder (or a
// given one), removed with everything in it when the test is done with it.

#include <filesystem>
#include <string_view>

namespace tolvane::test_support {

class TemporaryFolder {
 public:
  // Throws std::runtime_error when no folder can be made. The path is canonical, so a test may
  // compare it with paths the code under test resolves.
  TemporaryFolder();
  // The same below `parent` (a folder in memory, or one the code under test accepts).
  explicit TemporaryFolder(const std::filesystem::path& parent);
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes `bytes` to `relative` below the folder, making its parent folders, and returns the
  // whole path; throws std::runtime_error when the file cannot be written.
  std::filesystem::path write(const std::filesystem::path& relative, std::string_view bytes) const;
  // Removes everything inside the folder, which stays.
  void clear() const;

 private:
  std::filesystem::path path_;
};

}  // namespace tolvane::test_support
