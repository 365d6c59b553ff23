#pragma once

// Keys and clicks as the X server's test extension makes them, the way a keyboard and mouse
// do, and the names and properties of windows; for the application tests and benchmarks, who
// must time each key themselves.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace tolvane::app::testing {

// A rectangle on the screen, in pixels, y growing downward.
struct ScreenBox {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ScreenBox&) const = default;
};

class XInput {
 public:
  // The display of $DISPLAY; throws when there is none.
  XInput();
  ~XInput();
  XInput(const XInput&) = delete;
  XInput& operator=(const XInput&) = delete;

  // Presses and releases the key that gives the keysym `name` ("a", "space", "Return",
  // "dead_acute") in the current layout, or, for a name of digits, the key of that code.
  void tap(const std::string& name);
  // Taps each key of `names`, `gap` apart.
  void tap(const std::vector<std::string>& names, std::chrono::microseconds gap);
  // Sends what was made so far and waits until the server has taken it.
  void sync();
  // Reads the keyboard's layout again, after setxkbmap has changed it.
  void reloadLayout();

  // The window's title (_NET_WM_NAME, else WM_NAME); nothing when the window is gone.
  std::optional<std::string> title(unsigned long window);
  // Where the window's own area is on the screen, without the manager's frame; nothing when the
  // window is gone.
  std::optional<ScreenBox> frame(unsigned long window);
  // The whole screen.
  ScreenBox screen();
  // Whether an XIM server (as ibus-x11) has registered itself on the root window.
  bool inputMethodServerRunning();

 private:
  unsigned keycode(const std::string& name);

  _XDisplay* display_ = nullptr;
};

// The keys that type `text`: one a character, a space as "space".
std::vector<std::string> KeysOf(const std::string& text);

}  // namespace tolvane::app::testing
