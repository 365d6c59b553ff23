#pragma once

// Our own pop-up menu (gtkmm 3) for a product menu: shown at the pointer, it reports highlight,
// open and close to each menu's delegate (the skin preview) and performs a chosen item through
// its target. Also the clipboard for the candidate-window picture. Main thread, with a display.

#include <functional>

#include "frontend/menus/menu_model.h"
#include "frontend/menus/skin_menu_preview.h"

namespace tolvane::frontend {

// Pops `menu` up at the pointer; `closed` runs once the menu has closed (after a chosen item
// has been performed).
void TLPopUpMenu(MenuPointer menu, std::function<void()> closed);

// Where the open pop-up menus of `menu`'s tree are, and the screens' work areas, in screen
// points.
MenuGeometry TLPopUpMenuGeometry(const Menu& menu);

// Puts PNG data on the clipboard; false when it cannot be decoded or there is no display.
bool TLCopyPngToClipboard(const PngData& png);

}  // namespace tolvane::frontend
