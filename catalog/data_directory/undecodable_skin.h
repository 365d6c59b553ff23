#pragma once

// A skin of the data folder whose first bytes begin neither form of a skin archive (the "Skin"
// container, a ZIP member) is no skin at all: it is set aside for the user, and the data folder's
// preparation installs the built-in skin again. A skin that is an archive stays here, since
// only drawing it tells whether it draws: one that does not is set aside when the candidate
// window first tries it (skin::TLSetAsideUndrawableSkin), which then draws its built-in theme.

#include <filesystem>
#include <optional>

namespace tolvane::catalog {

// When `file` is such a skin: renames it "<name>.无法读取-<UTC time>" beside it and tells the
// user where it went; the new path. Nothing for any other file. Any thread.
std::optional<std::filesystem::path> TLSetAsideUndecodableSkin(const std::filesystem::path& file);

}  // namespace tolvane::catalog
