#pragma once

// Watches the X server for the first paint of a top-level window with a given title: every
// top-level window created after the watch starts gets a damage record, and the first damage
// that leaves a viewable window of that title holding more than one colour counts as its first
// paint (the server's own background fill does not).

#include <chrono>
#include <optional>
#include <string>

using Display = struct _XDisplay;

namespace tolvane::bench {

class FirstPaintWatch {
 public:
  // Null display or no DAMAGE extension: `ready()` is false.
  explicit FirstPaintWatch(std::string title);
  ~FirstPaintWatch();
  FirstPaintWatch(const FirstPaintWatch&) = delete;
  FirstPaintWatch& operator=(const FirstPaintWatch&) = delete;

  bool ready() const { return display_ != nullptr && damageEvent_ >= 0; }
  // The time of the first paint of a window of the title, or nothing after `limit`.
  std::optional<std::chrono::steady_clock::time_point> wait(std::chrono::milliseconds limit);
  // Asks the window manager to close the painted window (as its close button does), then
  // forgets it, so that the next wait sees the next paint after it is shown again.
  void closeWindow();

 private:
  bool painted(unsigned long window);
  void track(unsigned long window);

  std::string title_;
  Display* display_ = nullptr;
  int damageEvent_ = -1;
  unsigned long window_ = 0;  // the painted window, once seen
};

}  // namespace tolvane::bench
