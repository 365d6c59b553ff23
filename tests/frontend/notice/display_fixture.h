#pragma once

// A private X server for the tests of real windows: Xvfb on a display number it picks itself,
// made the display of this process and opened by GTK. The server ends with the object. And
// pictures of the windows drawn there, when asked for.

#include <gtk/gtk.h>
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

// Keeps a picture of the drawn `window` as NAME.png in $TOLVANE_SCREENSHOTS when that is set;
// a test fails when it asked for one that cannot be taken.
void SaveShot(GtkWidget* window, const std::string& name);

}  // namespace tolvane::frontend::testing
