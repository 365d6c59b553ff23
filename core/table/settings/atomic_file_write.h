#pragma once

// Replacing a file without ever leaving it half written (POSIX).

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace tolvane::core {

// Who may read a file that does not exist yet: files holding the user's typing (settings, user
// words, learning) are private whatever the umask; others get 0666 less the umask.
enum class NewFile { kShared, kPrivate };

// The temporary file of a write to "name" is ".name.tmp-" followed by the writer's process id,
// a counter and a stamp, three decimal numbers joined by "-". A kill between its creation and
// the rename leaves it behind; this tells such a leftover by its name.
bool IsAtomicWriteTemporary(std::string_view fileName);

// Writes `bytes` to a new temporary file beside `path`, flushes it to disk, renames it over
// `path` and flushes the folder. A symbolic link at `path` is followed, so the file it names is
// replaced and the link stays. An existing file keeps its permission bits; a new one gets those
// `access` names. No folder is created. On any failure (including a NUL inside the path) the
// temporary file is removed, the target is untouched, and false is returned with errno set.
bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         NewFile access = NewFile::kShared) noexcept;

inline bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                NewFile access = NewFile::kShared) noexcept {
  return WriteFileAtomically(
      path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), access);
}

}  // namespace tolvane::core
