#pragma once

// Adding a native schema folder to the library from the controller: a folder dialog, then the
// catalog's background import, whose outcome an alert reports. One import runs at a time per
// controller, from the dialog on; a confirmed folder is imported even when the document closed
// meanwhile.

#include "frontend/menus/menu_target.h"

namespace tolvane::frontend {

// Ignored while the controller's import runs.
void TLImportNativeSchema(MenuTarget& controller);

}  // namespace tolvane::frontend
