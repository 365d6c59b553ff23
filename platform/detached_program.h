#pragma once

// Starting a program that outlives this one: it is reaped through an intermediate child and
// its output goes nowhere.

#include <string>

namespace tolvane::platform {

// Starts `executable` without arguments; false when it could not be started.
bool StartDetachedProgram(const std::string& executable);

}  // namespace tolvane::platform
