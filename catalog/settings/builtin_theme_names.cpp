/*
 * Supplies the theme names that "builtinTheme" accepts, starting with its default.
 */
#include "catalog/settings/builtin_theme_names.h"

namespace tolvane::catalog {

std::vector<std::string> TLBuiltinCandidateThemeNames() {
  return {"默认", "通透", "一般通透", "迷雾", "星夜", "纸", "粉", "赛博朋克", "清晨"};
}

}  // namespace tolvane::catalog
