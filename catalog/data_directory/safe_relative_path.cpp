/*
 * Walks the path one component at a time from the base and refuses at the first unacceptable one.
 */
#include "catalog/data_directory/safe_relative_path.h"

#include <sys/stat.h>

#include <cerrno>

namespace tolvane::catalog {

bool TLSafeRelativePath(const std::filesystem::path& base, const std::filesystem::path& relative) {
  if (relative.empty() || relative.is_absolute() || relative.has_root_name())
    return false;
  std::filesystem::path walked = base;
  for (const std::filesystem::path& component : relative) {
    if (component.empty() || component == "." || component == "..")
      return false;
    walked /= component;
    struct stat status {};
    if (::lstat(walked.c_str(), &status) != 0) {
      // A missing component does not end the walk, because a later ".." must still be refused.
      if (errno == ENOENT)
        continue;
      return false;
    }
    if (S_ISLNK(status.st_mode))
      return false;
  }
  return true;
}

}  // namespace tolvane::catalog
