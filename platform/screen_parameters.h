#pragma once

// The desktop's screen-parameters-changed notice: a monitor added, removed, resized or moved,
// or the scale changed. Without a display nothing is observed.

#include <functional>

namespace tolvane::platform {

// Calls `changed` on the main thread after every change of the screens, for the rest of the
// process. Call on the main thread once the display is open.
void ObserveScreenParameters(std::function<void()> changed);

}  // namespace tolvane::platform
