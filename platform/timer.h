#pragma once

// Timers on the main loop. A timer fires on the main thread while the main loop runs; it stops
// when it is cancelled or destroyed, whichever comes first.

#include <chrono>
#include <functional>
#include <memory>

namespace tolvane::platform {

class Timer {
 public:
  using Fired = std::function<void()>;

  // An inactive timer.
  Timer() = default;
  // Fires once, `delay` from now.
  static Timer OneShot(std::chrono::milliseconds delay, Fired fired);
  // Fires every `interval` until cancelled.
  static Timer Repeating(std::chrono::milliseconds interval, Fired fired);

  ~Timer();
  Timer(Timer&& other) noexcept;
  Timer& operator=(Timer&& other) noexcept;
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Stops the timer; safe to call from its own callback and more than once.
  void Cancel();
  // Whether the timer will still fire.
  bool IsActive() const;

  struct Source;  // defined by the implementation

 private:
  explicit Timer(std::shared_ptr<Source> source);
  std::shared_ptr<Source> source_;
};

}  // namespace tolvane::platform
