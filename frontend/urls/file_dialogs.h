#pragma once

// The file dialogs of exports and imports: each explains what happens to the chosen file or
// folder and hands it (or nothing when cancelled) to the completion on the main thread. They do
// not block the main loop. Main thread; need GTK.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tolvane::frontend {

using FileChoiceCompletion = std::function<void(std::optional<std::filesystem::path>)>;

// The save dialog of exports: proposes `fileName` and confirms before overwriting.
void TLChooseSaveFile(const std::string& fileName, const std::string& message,
                      FileChoiceCompletion completion);

// Picks one folder (no files) for an import.
void TLChooseFolder(const std::string& message, FileChoiceCompletion completion);

}  // namespace tolvane::frontend
