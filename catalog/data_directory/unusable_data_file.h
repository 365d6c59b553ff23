#pragma once

// A file of the user's data folder that cannot serve must not keep the program from starting:
// a regular file that cannot be read is set aside for the user, and a folder, FIFO or device
// standing in a file's place, which a rename would treat as if it were one, is passed over. The
// user hears of each once (platform::NoticeToUser), told where it is and, for a file set aside,
// what kind of file it is (`kind`: "码表", "用户调整文件"…). Any thread.

#include <filesystem>
#include <optional>
#include <string_view>

namespace tolvane::catalog {

// Whether something stands at `file` that is no regular file (links followed); the user is told
// once a process that it is passed over, however often it is found.
bool TLPassOverIrregularFile(const std::filesystem::path& file);

// When `file` is a regular file that cannot be opened, or not even its first byte read: renames it
// "<name>.无法读取-<UTC time>" beside it and tells the user; the new path. Nothing otherwise.
std::optional<std::filesystem::path> TLSetAsideUnreadableFile(const std::filesystem::path& file,
                                                              std::string_view kind);

}  // namespace tolvane::catalog
