#pragma once

// File checks and the error boundary shared by the data tools.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/error.h"

namespace tolvane::rime::data_tool_files {

[[noreturn]] inline void Fail(const std::string& message) {
  throw std::runtime_error(message);
}

// "dev:ino:size:mtime-s:mtime-ns:ctime-s:ctime-ns" of the entry itself; nothing when missing.
std::optional<std::string> Stamp(const std::filesystem::path& path);
// Like Stamp without the status-change time, so a rename keeps it.
std::string ContentIdentity(const std::filesystem::path& path);
// The standardised path of an existing folder with no symbolic link on its way; throws otherwise.
std::filesystem::path PlainDirectory(const std::filesystem::path& path);
bool IsPlainDirectory(const std::filesystem::path& path);
// Lower-case hexadecimal SHA-256 of a regular file of exactly `size` bytes (at most 256 MiB).
std::string Digest(const std::filesystem::path& file, std::uint64_t size);
// Folders between `root` and `target`'s parent that exist must be plain folders.
void CheckParents(const std::filesystem::path& root, const std::filesystem::path& relative,
                  const char* message);
// Creates the missing parents of root/relative one level at a time, appending each to `created`.
void CreateParents(const std::filesystem::path& root, const std::filesystem::path& relative,
                   std::vector<std::filesystem::path>& created, unsigned mode = 0755);
// Removes the created folders, newest first, when empty.
void RemoveCreated(const std::vector<std::filesystem::path>& created);
// Makes a new folder (no missing parents) with `mode`.
void MakeFolder(const std::filesystem::path& folder, unsigned mode);
// Lower-cased ASCII.
std::string Lower(std::string text);
// Runs `tool` at a tool's boundary: a failure fills `error` and answers nothing. A standard
// exception gives its own text (`fallback` when it has none); any other exception, thrown by a
// library beneath the tool, gives `exceptionText`.
template <typename Tool>
auto AtBoundary(platform::Error* error, const char* domain, const char* fallback,
                const char* exceptionText, Tool tool) -> std::optional<decltype(tool())> {
  std::string message;
  try {
    return tool();
  } catch (const std::exception& failure) {
    message = failure.what();
    if (message.empty())
      message = fallback;
  } catch (...) {
    message = exceptionText;
  }
  platform::Fail(error, domain, message);
  return std::nullopt;
}
template <typename Tool>
auto AtBoundary(platform::Error* error, const char* domain, const char* fallback, Tool tool)
    -> std::optional<decltype(tool())> {
  return AtBoundary(error, domain, fallback, fallback, std::move(tool));
}

}  // namespace tolvane::rime::data_tool_files
