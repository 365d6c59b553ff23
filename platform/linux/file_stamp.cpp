/*
 * Turns a file's status into a short text, so that comparing two stamps shows whether the file was
 * changed or replaced.
 */
#include "platform/file_stamp.h"

#include <sys/stat.h>

#include <cstdio>

namespace tolvane::platform {

std::string FileStatusStamp(const struct stat& status) {
  char text[160];
  // The change time is included because a program can set the modification time back, but not this
  // one. Seven values of at most 20 characters, six colons and the end need 147 bytes.
  std::snprintf(text, sizeof text, "%llu:%llu:%lld:%lld:%ld:%lld:%ld",
                static_cast<unsigned long long>(status.st_dev),
                static_cast<unsigned long long>(status.st_ino),
                static_cast<long long>(status.st_size),
                static_cast<long long>(status.st_mtim.tv_sec), status.st_mtim.tv_nsec,
                static_cast<long long>(status.st_ctim.tv_sec), status.st_ctim.tv_nsec);
  return text;
}

std::optional<std::string> FileStamp(const std::filesystem::path& path, bool followLinks) {
  struct stat status {};
  const int result = followLinks ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status);
  if (result != 0)
    return std::nullopt;
  return FileStatusStamp(status);
}

}  // namespace tolvane::platform
