#pragma once

// File operations that must never replace what is already there. Whole-file atomic replacement
// is the engines' WriteFileAtomically; these are its exclusive counterparts.

#include <filesystem>
#include <string_view>
#include <system_error>

namespace tolvane::platform {

// Creates `path` with `bytes` and mode `mode`, flushed to disk. Fails with EEXIST when anything
// (also a dangling symbolic link) is at `path`; a failed write removes the new file.
std::error_code CreateFileExclusively(const std::filesystem::path& path, std::string_view bytes,
                                      unsigned mode = 0644);

// Renames `from` to `to` (files or folders) only when nothing is at `to`: EEXIST otherwise,
// checked and done in one step.
std::error_code RenameExclusively(const std::filesystem::path& from,
                                  const std::filesystem::path& to);

// Swaps the two existing paths in one step (a restore replacing a folder by its copy).
std::error_code SwapPaths(const std::filesystem::path& first, const std::filesystem::path& second);

}  // namespace tolvane::platform
