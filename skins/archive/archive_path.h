#pragma once

// Path rules shared by every archive name and every image name of "skin.ini".

#include <string>
#include <string_view>

namespace tolvane::skin {

inline constexpr std::size_t kMaxArchivePathUnits = 2048;

// The normalised path: backslashes become "/", ASCII capitals lower case. Refuses control
// characters, <>:"|?*, empty, "." and ".." components, components ending in "." or a space,
// reserved device names (con, prn, aux, nul, com1-9, lpt1-9) and a trailing separator.
std::u16string archivePath(std::u16string_view text);

// True when archivePath accepts `text` and the normalised name ends in ".ssf" after at least one
// other code unit. Never throws.
bool validSkinFile(std::u16string_view text) noexcept;

}  // namespace tolvane::skin
