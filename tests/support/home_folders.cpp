/*
 * Derives the folder names from the program's own defaults for a made-up home, once, on first use.
 */
#include "tests/support/home_folders.h"

#include "platform/user_folders.h"

namespace tolvane::test_support {

const HomeFolders& HomeRelative() {
  static const HomeFolders relative = [] {
    const std::filesystem::path home = "/home/test";
    const platform::UserFolders folders = platform::DefaultUserFoldersOf(home);
    // Works on the path text alone, so /home/test need not exist.
    const auto of = [&](const std::filesystem::path& path) {
      return path.lexically_relative(home).string();
    };
    return HomeFolders{of(folders.maintenanceState), of(folders.programs), of(folders.program),
                       of(folders.data), of(folders.backups)};
  }();
  return relative;
}

}  // namespace tolvane::test_support
