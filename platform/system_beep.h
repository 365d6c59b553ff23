#pragma once

// The system's alert sound, played when an input is refused. Silent without a display.

namespace tolvane::platform {

void SystemBeep();

}  // namespace tolvane::platform
