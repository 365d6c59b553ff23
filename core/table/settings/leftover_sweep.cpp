#include "core/table/settings/leftover_sweep.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/table/settings/atomic_file_write.h"

namespace tolvane::core {

namespace fs = std::filesystem;

std::size_t SweepLeftovers(const fs::path& folder, const LeftoverName& leftover,
                           std::chrono::seconds age) {
  const auto now = std::chrono::system_clock::now();
  std::error_code error;
  std::size_t removed = 0;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::path& entry = it->path();
    struct stat status {};
    if (!leftover(entry.filename().string()) || ::lstat(entry.c_str(), &status) != 0)
      continue;
    const auto changed = std::chrono::system_clock::time_point(
        std::chrono::seconds(status.st_mtim.tv_sec) +
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
    if (now - changed < age)
      continue;
    std::error_code ignored;
    if (fs::remove_all(entry, ignored) > 0)
      ++removed;
  }
  return removed;
}

LeftoverName TemporaryOrStaging(std::initializer_list<std::string_view> stagingPrefixes) {
  std::vector<std::string> prefixes(stagingPrefixes.begin(), stagingPrefixes.end());
  return [prefixes = std::move(prefixes)](std::string_view name) {
    if (IsAtomicWriteTemporary(name))
      return true;
    for (const std::string& prefix : prefixes) {
      if (name.size() > prefix.size() && name.starts_with(prefix))
        return true;
    }
    return false;
  };
}

}  // namespace tolvane::core
