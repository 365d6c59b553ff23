#pragma once

// The desktop's default applications of content types and URL schemes
// ("x-scheme-handler/tolvane"), as the user's associations record them. An application is named
// by the id of its desktop entry, found in the applications folders.

#include <filesystem>
#include <string>

namespace tolvane::platform {

// The id of the type's default application; empty when there is none.
std::string DefaultApplicationOf(const char* type);

// Makes the application `id` the type's default; false when no entry has that id or the
// association could not be written.
bool SetDefaultApplication(const char* type, const char* id);

// Drops the user's associations of the type.
void ResetDefaultApplications(const char* type);

// Opens `uri` with the default application of its scheme; false when none was started.
bool OpenWithDefaultApplication(const std::string& uri);

// Opens the folder in the default file manager; false when none was started.
bool OpenFolder(const std::filesystem::path& folder);

}  // namespace tolvane::platform
