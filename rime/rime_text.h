#pragma once

// Text and file utilities of the bridge: bounded file reads, UUIDs and times.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::rime {

// The bytes of a regular file (a final symbolic link is not followed), or nothing when it cannot
// be opened or read, is no regular file, or holds more than `maxBytes`.
std::optional<std::string> ReadBoundedFile(const std::filesystem::path& path,
                                           std::uint64_t maxBytes);
// Any C0 or C1 control character or DEL (the text is UTF-8).
bool HasControlCharacter(std::string_view text);
bool EndsWith(std::string_view text, std::string_view suffix);

// The current time as ISO 8601 text in UTC ("2026-01-02T03:04:05Z").
std::string IsoTimeText();

}  // namespace tolvane::rime
