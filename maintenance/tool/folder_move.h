#pragma once

// Moving one folder to a new place so that nothing is lost whenever the process dies. On one
// file system it is a single rename that never replaces anything. Across file systems the folder
// is copied to a temporary name beside the target (".<target>.moving") and flushed to disk, the
// source is set aside under a name beside itself (".<source>.moved"), the copy is renamed into
// place and only then is the set-aside source removed. Calling the move again after a death
// finishes it or rolls it back, from what lies on disk alone.

#include <filesystem>
#include <functional>
#include <string_view>

namespace tolvane::maintenance {

enum class FolderMove {
  kMoved,     // the folder is at the target now
  kAbsent,    // there was nothing to move
  kConflict,  // another item is at the target: both are left as they are
};

// Moves `source` to `target`, which must not exist (an empty folder there counts as nothing).
// Throws std::filesystem::filesystem_error when a step fails; what was done so far is then
// finished or undone by the next call.
FolderMove MoveFolder(const std::filesystem::path& source, const std::filesystem::path& target);

// Hears the name of each step of a move just after it is on disk ("renamed", "copied",
// "set aside", "placed", "removed"); a test ends the process there. Empty by default.
void SetFolderMoveObserver(std::function<void(std::string_view step)> observer);

}  // namespace tolvane::maintenance
