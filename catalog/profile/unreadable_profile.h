#pragma once

// A settings group that cannot be read must not lock the user out: its damaged members are
// moved aside, one at a time, until the rest reads, and the user is told where they went. The
// settings that were lost then take their defaults; the moved files stay for the user.
//
// Call it holding the settings lock. Main thread only.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tolvane::catalog {

// Moves aside (platform::SetFileAside), in this order, the journal, "selection.json",
// "自定义选重键.txt" and "config.txt" of the group of `configuration`, each renamed
// "<name>.无法读取-<UTC time>", and stops as soon as the group reads. The notice naming what was
// moved, or nothing when the group already read, or no move made it readable (then the files moved
// so far stay moved).
std::optional<std::string> TLSetAsideUnreadableProfile(const std::filesystem::path& configuration);

// The notices of every set-aside since the last call, oldest first; for the catalog to show.
std::vector<std::string> TLTakeProfileNotices();

}  // namespace tolvane::catalog
