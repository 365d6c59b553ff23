#pragma once

#include <string>

namespace tolvane::platform {

// A random (version 4) UUID in upper-case hexadecimal with hyphens, from the system's random
// source.
std::string RandomUuidString();

}  // namespace tolvane::platform
