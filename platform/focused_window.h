#pragma once

// The window that has the keyboard, as the window manager names it: where the candidate window
// goes when an application reports no caret. Without a display or a window manager that names
// one, there is none.

#include <sys/types.h>

#include <optional>

#include "platform/window_tall_caret.h"

namespace tolvane::platform {

// Its frame on the desktop, without the manager's decorations. Main thread only.
std::optional<ScreenRect> FocusedWindowFrame();

// The same with the manager's frame around it and the process that shows it, when the window
// names it. Main thread only.
struct FocusedWindow {
  ReportingWindow window;
  std::optional<pid_t> process;
};
std::optional<FocusedWindow> FocusedWindowDetails();

}  // namespace tolvane::platform
