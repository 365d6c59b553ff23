#pragma once

#include <filesystem>
#include <string_view>

namespace tolvane::tools::testing {

// A fresh folder below the system's temporary folder, removed with its contents.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Writes UTF-8 bytes to a file, creating its folder.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tolvane::tools::testing
