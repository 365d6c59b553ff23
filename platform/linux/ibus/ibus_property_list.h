#pragma once

// The input menu as the desktop's input-method properties: one property per item, submenus
// as nested property lists, radio items grouped by their submenu.

#include <ibus.h>

#include "platform/input_menu_properties.h"

namespace tolvane::platform::linux_ibus {

// A new floating property list for `menu` (the engine call that takes it sinks it).
IBusPropList* PropertyListForMenu(const InputMenu& menu);

}  // namespace tolvane::platform::linux_ibus
