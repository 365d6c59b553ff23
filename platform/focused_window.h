#pragma once

// The window that has the keyboard, as the window manager names it: where the candidate window
// goes when an application reports no caret. Without a display or a window manager that names
// one, there is none.

#include <optional>

#include "platform/text_client.h"

namespace tolvane::platform {

// Its frame on the desktop, without the manager's decorations. Main thread only.
std::optional<ScreenRect> FocusedWindowFrame();

}  // namespace tolvane::platform
