/*
 * Creates files and renames or swaps paths so that an existing file is not overwritten, leaving
 * the check to the kernel in the same step as the change. Each function returns an empty error
 * code on success. After a change the affected folders are synced, so the new entry is on disk as
 * well as the contents; a failure of that folder sync is not reported.
 */
#include "platform/exclusive_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace tolvane::platform {
namespace {

// Must run directly after the failed call, before another one changes errno.
std::error_code lastError() {
  return {errno, std::generic_category()};
}

// Makes a new or renamed entry of `folder` survive a crash.
void syncFolder(const std::filesystem::path& folder) {
  // A bare name such as a.txt has an empty parent, which stands for the current folder.
  const std::filesystem::path target = folder.empty() ? "." : folder;
  const int descriptor = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0)
    return;
  ::fsync(descriptor);
  ::close(descriptor);
}

bool writeAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    // write may take only part: of 10 bytes with 4 written, the loop goes on with the last 6.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::error_code renameWithFlags(const std::filesystem::path& from, const std::filesystem::path& to,
                                unsigned flags) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags) != 0)
    return lastError();
  syncFolder(to.parent_path());
  if (from.parent_path() != to.parent_path())
    syncFolder(from.parent_path());
  return {};
}

}  // namespace

std::error_code CreateFileExclusively(const std::filesystem::path& path, std::string_view bytes,
                                      unsigned mode) {
  // O_EXCL makes open fail when the name exists, even as a dangling link.
  const int descriptor =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  if (descriptor < 0)
    return lastError();
  std::error_code error;
  if (!writeAll(descriptor, bytes) || ::fsync(descriptor) != 0)
    error = lastError();
  // An earlier write or sync error is the cause worth reporting, so a close error does not replace
  // it.
  if (::close(descriptor) != 0 && !error)
    error = lastError();
  // A file with incomplete contents must not stay, and removing it frees the name for another try.
  if (error) {
    ::unlink(path.c_str());
    return error;
  }
  syncFolder(path.parent_path());
  return {};
}

std::error_code RenameExclusively(const std::filesystem::path& from,
                                  const std::filesystem::path& to) {
  return renameWithFlags(from, to, RENAME_NOREPLACE);
}

std::error_code SwapPaths(const std::filesystem::path& first, const std::filesystem::path& second) {
  // An exchange needs both paths to exist.
  return renameWithFlags(first, second, RENAME_EXCHANGE);
}

}  // namespace tolvane::platform
