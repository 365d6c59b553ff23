#pragma once

// A file's stamp: device, inode, size and the modification and change times to the nanosecond,
// as "dev:ino:size:msec:mnsec:csec:cnsec". Two equal stamps mean the file was not replaced or
// written in between, as far as the file system can tell.

#include <filesystem>
#include <optional>
#include <string>

struct stat;

namespace tolvane::platform {

// The stamp of what `status` describes.
std::string FileStatusStamp(const struct stat& status);

// The stamp of `path` (of the link itself when `followLinks` is false); nothing when it cannot
// be read.
std::optional<std::string> FileStamp(const std::filesystem::path& path, bool followLinks = true);

}  // namespace tolvane::platform
