/*
 * Moves a folder by one rename, or by a copy and two renames where the places lie on different
 * file systems. MoveFolder first calls recover, which tells how far an earlier call got from which
 * of four names exist: the source, the target and the two temporary names. The flushes between the
 * steps keep that reading true after a crash, so the order of steps and flushes must stay. A
 * failing step throws with nothing cleaned up, as the next call does that.
 */
#include "maintenance/tool/folder_move.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace tolvane::maintenance {
namespace fs = std::filesystem;
namespace {

std::function<void(std::string_view)>& observer() {
  static std::function<void(std::string_view)> heard;
  return heard;
}

void reached(std::string_view step) {
  if (observer())
    observer()(step);
}

[[noreturn]] void failWith(const char* what, const fs::path& path, int error) {
  throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

void sync(const fs::path& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (descriptor < 0)
    failWith("Cannot open", path, errno);
  const int result = ::fsync(descriptor);
  // close may change errno, so the error of fsync is kept before it.
  const int error = errno;
  ::close(descriptor);
  if (result != 0)
    failWith("Cannot flush", path, error);
}

// Every file and folder of the tree, the folders after what they hold.
void syncTree(const fs::path& root) {
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // sync opens with O_NOFOLLOW and would throw on a link; the link itself is an entry of its
    // folder, which is flushed.
    if (!entry.is_symlink())
      sync(entry.path());
  }
  sync(root);
}

fs::path beside(const fs::path& path, std::string_view suffix) {
  return path.parent_path() / ("." + path.filename().string() + std::string(suffix));
}

bool present(const fs::path& path) {
  std::error_code error;
  // The link itself is examined, so a dangling link counts as present. So does a path whose status
  // cannot be read, since not_found alone means absent.
  return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

bool emptyFolder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(fs::symlink_status(path, error)) && fs::is_empty(path, error) && !error;
}

// One rename that fails rather than replace; errno is kept for the caller.
bool renameExclusive(const fs::path& from, const fs::path& to) {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

void renameOrFail(const fs::path& from, const fs::path& to) {
  if (!renameExclusive(from, to))
    failWith("Cannot rename", from, errno);
}

// A move a death interrupted: finished once the copy is whole (the source was set aside only
// then), else undone.
void recover(const fs::path& source, const fs::path& target) {
  const fs::path moving = beside(target, ".moving");
  const fs::path moved = beside(source, ".moved");
  // With ".moved" and ".moving" there but no target, the copy is placed and the set-aside folder
  // then removed. That folder goes back to the source's name only when no copy exists under either
  // name.
  if (present(moved)) {
    if (present(moving) && !present(target)) {
      renameOrFail(moving, target);
      sync(target.parent_path());
    }
    if (present(target)) {
      fs::remove_all(moved);
      sync(moved.parent_path());
    } else if (!present(source)) {
      renameOrFail(moved, source);
      sync(source.parent_path());
    }
  }
  if (present(moving) && present(source))
    fs::remove_all(moving);  // a copy cut short: the source is still whole
}

}  // namespace

void SetFolderMoveObserver(std::function<void(std::string_view step)> heard) {
  observer() = std::move(heard);
}

FolderMove MoveFolder(const fs::path& source, const fs::path& target) {
  recover(source, target);
  if (!present(source))
    return FolderMove::kAbsent;
  if (emptyFolder(target))
    fs::remove(target);
  if (present(target))
    return FolderMove::kConflict;
  fs::create_directories(target.parent_path());
  if (renameExclusive(source, target)) {
    sync(target.parent_path());
    sync(source.parent_path());
    reached("renamed");
    return FolderMove::kMoved;
  }
  // errno still comes from renameExclusive here; EXDEV (two file systems) is the one error that
  // leads on to copying.
  if (errno != EXDEV)
    failWith("Cannot rename", source, errno);
  const fs::path moving = beside(target, ".moving");
  const fs::path moved = beside(source, ".moved");
  fs::copy(source, moving, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  // Has to finish before the source is set aside, because recover takes ".moved" as proof that the
  // copy is whole.
  syncTree(moving);
  sync(moving.parent_path());
  reached("copied");
  renameOrFail(source, moved);
  sync(source.parent_path());
  reached("set aside");
  renameOrFail(moving, target);
  sync(target.parent_path());
  reached("placed");
  fs::remove_all(moved);
  sync(moved.parent_path());
  reached("removed");
  return FolderMove::kMoved;
}

}  // namespace tolvane::maintenance
