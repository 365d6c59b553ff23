#pragma once

// The names of the built-in candidate themes, the values of the option "builtinTheme". Kept
// below the candidate window so that the settings vocabulary can validate them.

#include <string>
#include <vector>

namespace tolvane::catalog {

// "默认", "通透", "一般通透", "迷雾", "星夜", "纸", "粉", "赛博朋克", "清晨", in menu order.
std::vector<std::string> TLBuiltinCandidateThemeNames();

}  // namespace tolvane::catalog
