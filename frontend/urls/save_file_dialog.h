#pragma once

// The save dialog of exports: proposes a file name, explains what is written, and hands the
// chosen file (or nothing when cancelled) to the completion on the main thread. It does not
// block the main loop. Main thread; needs GTK.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tolvane::frontend {

void TLChooseSaveFile(const std::string& fileName, const std::string& message,
                      std::function<void(std::optional<std::filesystem::path>)> completion);

}  // namespace tolvane::frontend
