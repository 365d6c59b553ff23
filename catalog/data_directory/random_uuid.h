#pragma once

// Random (version 4) UUID strings, upper-case like "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", for
// names of staging files and folders and for revision texts.

#include <string>

namespace tolvane::catalog {

std::string TLRandomUuidString();

}  // namespace tolvane::catalog
