#pragma once

// The application bundle the running program belongs to: "<x>.app/Contents/MacOS/<program>",
// with its resources in "<x>.app/Contents/Resources" and its information dictionary in
// "<x>.app/Contents/Info.plist".

#include <filesystem>

namespace tolvane::platform {

// The running program's own file (symbolic links resolved).
std::filesystem::path ExecutablePath();

// The program file of the running process `processId`; empty when it cannot be told.
std::filesystem::path ExecutablePathOfProcess(int processId);

// The bundle around `executable`; empty when it is not inside "Contents/MacOS".
std::filesystem::path BundlePathForExecutable(const std::filesystem::path& executable);

// The running program's bundle ("<x>.app"), or the override; empty when the program is not in a
// bundle and there is no override.
std::filesystem::path BundlePath();
// "Contents/Resources" of BundlePath(), or empty.
std::filesystem::path BundleResourcesPath();
// "Contents/Info.plist" of BundlePath(), or empty.
std::filesystem::path BundleInfoPath();

// Makes BundlePath() answer `bundle` (tests, tools run from the build folder); an empty path
// returns to the running program's bundle.
void SetBundlePathOverride(const std::filesystem::path& bundle);

}  // namespace tolvane::platform
