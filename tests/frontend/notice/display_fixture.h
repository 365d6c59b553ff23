#pragma once

// A private X server for the tests of real windows: Xvfb on a display number it picks itself,
// made the display of this process and opened by GTK. The server ends with the object.

#include <sys/types.h>

#include <string>

namespace tolvane::frontend::testing {

class PrivateDisplay {
 public:
  // Throws std::runtime_error when the server cannot be started or GTK cannot open it.
  PrivateDisplay();
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  const std::string& name() const { return name_; }

 private:
  pid_t server_ = -1;
  std::string name_;
};

}  // namespace tolvane::frontend::testing
