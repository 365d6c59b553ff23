#pragma once

// A warning alert with a title and an explanation, shown without blocking the main loop (a
// modal run would stall key replies); it goes away when answered. Main thread; needs GTK.

#include <string>

namespace tolvane::frontend {

void TLShowDesktopAlert(const std::string& title, const std::string& message);

}  // namespace tolvane::frontend
