#pragma once

// A table of the data folder that is no text at all (control characters or byte sequences that
// no encoding of a table allows) and gives no coded row is of no use to its schema and would
// leave it with nothing to type. Such a file is set aside for the user; the data folder's
// preparation then installs the built-in table again. A file with any coded row stays, however
// damaged its other lines are, and so does one whose first 4 KiB read as UTF-8 text.

#include <filesystem>
#include <optional>

namespace tolvane::catalog {

// When `file` is such a table: renames it "<name>.无法读取-<UTC time>" beside it and tells the
// user where it went (platform::SetAsideForUser); the new path. Nothing for any other file. Any
// thread.
std::optional<std::filesystem::path> TLSetAsideUndecodableTable(const std::filesystem::path& file);

// The same for a schema's user adjustments ("用户调整.txt") that are no text and hold no record
// that acts: no write could ever add to them.
std::optional<std::filesystem::path> TLSetAsideUndecodableAdjustments(
    const std::filesystem::path& file);

}  // namespace tolvane::catalog
