#pragma once

// A test home's folders as the code names them (platform/user_folders.h, every XDG variable at
// its default), relative to the home, so that a test joins them with any temporary home.

#include <string>

namespace tolvane::test_support {

struct HomeFolders {
  std::string state;     // the maintenance tool's state: receipts, journal, lock, logs
  std::string programs;  // the program and the maintenance entries
  std::string program;   // the program bundle
  std::string data;      // the default data root
  std::string backups;   // the backups of updates and repairs
};

const HomeFolders& HomeRelative();

}  // namespace tolvane::test_support
