#include "core/table/lexicon/regular_files.h"

#include <system_error>

namespace tolvane::core {

std::vector<std::filesystem::path> ListRegularFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const std::filesystem::directory_entry& entry :
       std::filesystem::directory_iterator(folder)) {
    std::error_code error;  // a dangling link or a vanished entry is simply not listed
    if (entry.is_regular_file(error)) {
      files.push_back(entry.path());
    }
  }
  return files;
}

}  // namespace tolvane::core
