#pragma once

// A skin library over temporary folders: a bundle's resources with a "Skins" folder, a data
// root, numbered UUIDs, and no session bus.

#include <filesystem>
#include <string>

#include "skin_fixture.h"

namespace tolvane::skin::test {

class LibraryFolders {
 public:
  // The session bus is `busAddress`, or none; it must be set before the first notice.
  explicit LibraryFolders(const std::string& busAddress = "");
  ~LibraryFolders();
  const std::filesystem::path& resources() const { return resources_; }
  const std::filesystem::path& dataRoot() const { return dataRoot_; }
  std::filesystem::path skins() const { return dataRoot_ / "Skins"; }

 private:
  TempDir folder_;
  std::filesystem::path resources_;
  std::filesystem::path dataRoot_;
};

// "0000000N-0000-4000-8000-000000000000" for N = 1, 2, ...
std::string numberedUuid(int n);

// A skin file that prepares.
Bytes validSkin();

}  // namespace tolvane::skin::test
