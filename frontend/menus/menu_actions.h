#pragma once

// The menu actions of the input controller: what an item does when chosen. Each action reads
// its item's represented object, checks that it still applies to the controller's schema and
// commits through the catalog; refusals sound the beep or stay silent as each action says.

#include "frontend/menus/menu_model.h"
#include "frontend/menus/menu_target.h"

namespace tolvane::frontend {

// Sends the item's action to its target (nothing without a live target or action).
void TLPerformMenuItem(const MenuItem& item);
// Performs `item`'s action on `controller`.
void TLPerformMenuAction(MenuTarget& controller, const MenuItem& item);

// The candidate window's middle-button gesture: the next layout preset. False unless the panel
// is visible and the session active and not blocked.
bool TLCandidateCycle(MenuTarget& controller);

// The candidate window's context click: pops up the candidate menu for the picture `png` while
// the panel is visible and the session active; ends the menu preview when it closes.
bool TLCandidateContextMenu(MenuTarget& controller, PngData png);

}  // namespace tolvane::frontend
