#pragma once

// Replacing a file without ever leaving it half written (POSIX).

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace tolvane::core {

// Writes `bytes` to a new temporary file beside `path`, flushes it to disk, renames it over
// `path` and flushes the folder. A symbolic link at `path` is followed, so the file it names is
// replaced and the link stays. An existing file keeps its permission bits; a new one gets 0666
// less the umask. No folder is created. On any failure (including a NUL inside the path) the
// temporary file is removed, the target is untouched, and false is returned with errno set.
bool WriteFileAtomically(const std::filesystem::path& path,
                         std::span<const std::uint8_t> bytes) noexcept;

inline bool WriteFileAtomically(const std::filesystem::path& path,
                                std::string_view bytes) noexcept {
  return WriteFileAtomically(
      path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace tolvane::core
