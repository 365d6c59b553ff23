#pragma once

// The input sources of the desktop, as the maintenance tool sees them. Each call is one small
// request to the desktop's input framework and returns at once; the waiting policy lives in
// input_source.h. Status values are the framework's own: 0 is success, anything else is only
// passed on.

#include <string>
#include <vector>

namespace tolvane::maintenance {

// The product's registration ("own source", identified by the program's bundle identifier) and
// its input mode ("org.tolvane.inputmethod.Tolvane.Hans") are both sources of the product bundle.
inline constexpr const char* kProductSource = "org.tolvane.inputmethod.Tolvane.Hans";

struct InputSource {
  std::string identifier;
  std::string bundle;  // the bundle identifier of the program providing it; empty for others
  bool enabled = false;
  bool enableCapable = true;
  bool selectCapable = true;
  bool keyboard = true;  // a keyboard input source (not a palette or a mode of another kind)
};

class InputSourceSystem {
 public:
  virtual ~InputSourceSystem() = default;
  // Every installed source, enabled or not, in the order the desktop lists them.
  virtual std::vector<InputSource> sources() = 0;
  // The identifier of the current keyboard input source; empty when there is none.
  virtual std::string current() = 0;
  // Registers the program bundle's input sources with the desktop.
  virtual int registerProgram(const std::string& program) = 0;
  // Forgets the program bundle's input sources (the removal's counterpart of registerProgram).
  virtual int unregisterProgram(const std::string& program) = 0;
  virtual int enable(const std::string& identifier) = 0;
  virtual int disable(const std::string& identifier) = 0;
  virtual int select(const std::string& identifier) = 0;
  // Lets the desktop's notifications in for 0.1 s: the only way the tool waits for it.
  virtual void tick() = 0;
};

}  // namespace tolvane::maintenance
