/*
 * Counts this process's inotify watches by reading /proc: it finds the inotify descriptors by
 * their link text, then counts the watch lines in each one's fdinfo.
 */
#include "tests/support/inotify_watches.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace tolvane::test_support {

std::size_t InotifyWatchCount() {
  namespace fs = std::filesystem;
  std::size_t count = 0;
  std::error_code error;
  for (fs::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
       it.increment(error)) {
    // Kept apart from the loop's error, so that an unreadable link skips one descriptor and does
    // not end the count.
    std::error_code link;
    if (fs::read_symlink(it->path(), link).string() != "anon_inode:inotify")
      continue;
    std::ifstream info("/proc/self/fdinfo/" + it->path().filename().string());
    for (std::string line; std::getline(info, line);)
      count += line.starts_with("inotify wd:") ? 1 : 0;
  }
  return count;
}

}  // namespace tolvane::test_support
