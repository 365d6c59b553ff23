#include "core/table/settings/private_folders.h"

#include <sys/stat.h>

#include <cerrno>

namespace tolvane::core {

std::error_code CreatePrivateFolders(const std::filesystem::path& folder) {
  std::filesystem::path walked;
  for (const std::filesystem::path& component : folder) {
    walked /= component;
    if (::mkdir(walked.c_str(), 0700) != 0 && errno != EEXIST)
      return {errno, std::generic_category()};
  }
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0)
    return {errno, std::generic_category()};
  if (!S_ISDIR(status.st_mode))
    return std::make_error_code(std::errc::not_a_directory);
  return {};
}

}  // namespace tolvane::core
