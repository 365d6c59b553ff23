#pragma once

// The failure record of the framework-facing layers: a domain such as "Tolvane.Profile", a
// small code and the message shown to the user.

#include <string>

namespace tolvane::platform {

struct Error {
  std::string domain;
  int code = 1;
  std::string message;
};

}  // namespace tolvane::platform
