#pragma once

// The window modes (--settings, --support, --manual, --show-help) and management-URL requests
// after start-up: the window opens, and the main loop runs while one of the program's windows
// is shown or a table export is under way.

#include "apps/tolvane/command_line.h"

namespace tolvane::app {

int RunWindowMode(const CommandLine& line);

}  // namespace tolvane::app
