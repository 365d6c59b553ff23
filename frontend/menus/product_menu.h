#pragma once

// The product menu of the input method: schemas, table and folder commands, the character set
// or the Rime switches of the current schema, skins and candidate layouts, settings and the
// manual. Built afresh for every request from the controller (MenuTarget) and the configured
// MenuCatalog; its items are targeted at that controller.

#include <string>
#include <vector>

#include "frontend/menus/menu_model.h"
#include "frontend/menus/menu_target.h"

namespace tolvane::frontend {

inline constexpr char kProductMenuTitle[] = "栖桐输入法";
inline constexpr char kSchemeMenuTitle[] = "输入方案";
inline constexpr char kCharacterSetMenuTitle[] = "检索字集";
inline constexpr char kRimeSwitchesMenuTitle[] = "Rime方案开关";
inline constexpr char kSkinMenuTitle[] = "皮肤";
inline constexpr char kBuiltinThemeMenuTitle[] = "内置主题";
inline constexpr char kLayoutMenuTitle[] = "候选布局";
inline constexpr char kCopyCandidateTitle[] = "复制候选窗";
inline constexpr char kUserSkinPrefix[] = "@user/";

// The product menu; allowSample is true for the desktop's input menu and false for the
// candidate window's context menu (which never shows a sample window).
MenuPointer productMenuForSystem(MenuTarget& controller, bool allowSample);

// The candidate context menu: "复制候选窗" (enabled with a picture) and a separator on top of
// the product menu.
MenuPointer candidateMenuWithSnapshot(MenuTarget& controller, PngData png);

// Fills the "皮肤" submenu: built-in themes, the skins, the skin commands and the layouts.
void populateSkinMenu(MenuTarget& controller, Menu& menu, bool allowSample);

// Gives every item with an action and no target `controller` as target, recursively.
void targetContextMenu(MenuTarget& controller, Menu& menu);

// The skin entries for `names` (stored skin names), built-in skins first, then user skins,
// each group in list order and nested in submenus by folder. Names that are empty, absolute,
// not ".ssf" or with a component starting with "." are left out.
std::vector<MenuItem> TLBuildSkinMenu(const std::vector<std::string>& names,
                                      const std::string& currentName, MenuAction action);

}  // namespace tolvane::frontend
