#pragma once

// The two self-checks of the bundle. Both load the built-in "桐码单字" first and end with 1 when
// it cannot be loaded or has no code.

#include <filesystem>

namespace tolvane::app {

// The controller class exists, derives from the input-controller interface and is the one the
// bundle's Info.plist declares ("InputMethodServerDelegateClass"); 0 or 3.
int VerifyController(const std::filesystem::path& resources);

// The six built-in schemas load with codes and, when the bundle has its five-gram model, the
// built-in sentence data prepares; 0 or 4.
int VerifyResources(const std::filesystem::path& resources);

}  // namespace tolvane::app
