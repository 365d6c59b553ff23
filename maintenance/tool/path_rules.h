#pragma once

// The rules every maintenance step applies before it touches a path: absolute standardized
// paths only, no symbolic link anywhere along a path, data roots only in the user's own folders
// or on a mounted removable volume, never in the places the tool itself owns. Paths are UTF-8
// strings compared byte for byte: the file system is case-sensitive, so a containment check that
// grants access never folds letter case.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/user_folders.h"

namespace tolvane::maintenance {

// `path` made absolute against the working folder and standardized: "~" expanded, empty and "."
// components dropped, ".." resolved. Never ends with "/" except for the root itself.
std::string Absolute(std::string_view path);

// `folder` joined with a relative `name` ("a" + "b" is "a/b").
std::string Join(std::string_view folder, std::string_view name);
// The path without its last component ("/" for a top-level item).
std::string Parent(std::string_view path);
// The last component.
std::string LastComponent(std::string_view path);

// Whether `path` equals `folder` or lies below it (exact comparison).
bool Inside(std::string_view path, std::string_view folder);

// Refuses a path that passes through a symbolic link: "Refusing symlink path: " + the link, or
// "无法检查路径：" + the prefix whose status cannot be read. Missing components are accepted.
void NoLinks(std::string_view path);

// Refuses a path under "/media" or "/run/media" whose volume is not mounted: "卷未挂载：" + the
// volume folder. Other paths pass.
void VolumeOnline(std::string_view path);

// Refuses an unacceptable data or component root of the account whose folders are `folders`:
// the home or an ancestor, a base folder itself, or inside the programs or the tool's state;
// `test` confines the root to the test home.
void CheckRoot(const std::string& path, const platform::UserFolders& folders, bool test);

// False when nothing is at `path`; true for a folder with any entry; "请选择一个文件夹。" for a
// non-folder.
bool Nonempty(const std::string& path);

// The names of the folder's entries, sorted bytewise; fails with the system error's text.
std::vector<std::string> Children(const std::string& path);

// Whether anything exists at `path` (links followed).
bool Exists(const std::string& path);
// Whether anything, a dangling link included, is at `path` (links not followed).
bool Present(const std::string& path);
// Whether a folder (links followed) is at `path`.
bool IsFolder(const std::string& path);
// The bytes of the file, or of every file below the folder (links are not followed); 0 when
// nothing is there.
std::uintmax_t TreeBytes(const std::string& path);

// Volumes and the folder shared by all accounts, as this system places them.
inline constexpr std::string_view kVolumeRoots[] = {"/media/", "/run/media/"};
inline constexpr std::string_view kSharedFolder = "/home/Shared/";

}  // namespace tolvane::maintenance
