#pragma once

// A file of the user's that cannot serve is kept for them rather than removed: renamed beside
// itself, with the time it was set aside, and the user told where it went.

#include <filesystem>
#include <optional>
#include <string_view>

namespace tolvane::platform {

// Renames `file` to "<name>.无法读取-<UTC time>" beside it (with "-2", "-3"... when that is
// taken); the new path, or nothing when the rename failed.
std::optional<std::filesystem::path> SetFileAside(const std::filesystem::path& file);

// Sets `file` aside, as above, and tells the user (NoticeToUser) what kind of file it is
// (`kind`: "码表", "皮肤"…), why (`reason`: "不是可读的文本…") and where it went; the new path,
// or nothing when the rename failed. Any thread.
std::optional<std::filesystem::path> SetAsideForUser(const std::filesystem::path& file,
                                                     std::string_view kind,
                                                     std::string_view reason);

}  // namespace tolvane::platform
