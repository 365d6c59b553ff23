#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

namespace tolvane::core {

// The delay of a reminder command «Ds<minutes>» in milliseconds: none when the text is not a
// timer command or the minutes are zero; capped at 2147483647.
std::optional<std::int32_t> ManualTimerCommandDelay(std::u16string_view command);
// Minutes as milliseconds, truncated; none for minutes <= 0, 2147483647 when too large or NaN.
std::optional<std::int32_t> ManualTimerDelayMilliseconds(double minutes);

// A one-shot reminder: one pending deadline on the steady clock at a time, waited for by one
// worker thread started on the first schedule. Each reminder runs a copy of the callback on a
// fresh detached thread with no lock held, so the callback must be safe to run concurrently with
// the owner (it should only post work elsewhere). Neither copied nor moved.
class ManualTimer {
 public:
  // Throws std::invalid_argument "Timer callback is required" for an empty callback.
  explicit ManualTimer(std::function<void()> callback);
  // Stops and joins the worker; a pending reminder never fires. Callback threads already started
  // are not waited for.
  ~ManualTimer();
  ManualTimer(const ManualTimer&) = delete;
  ManualTimer& operator=(const ManualTimer&) = delete;

  // Replaces any pending deadline with now plus the delay (a negative delay fires at once).
  // Throws std::system_error when the worker thread cannot be started.
  void ScheduleDelay(std::int32_t milliseconds);
  // False, and nothing scheduled, for minutes <= 0.
  bool ScheduleMinutes(double minutes);
  // Schedules a «Ds<minutes>» command; false when it gives no delay.
  bool ScheduleCommand(std::u16string_view command);
  // Drops the pending deadline.
  void Cancel();

 private:
  using Clock = std::chrono::steady_clock;

  void Run();
  void Fire();

  std::function<void()> callback_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Clock::time_point> deadline_;
  std::uint64_t generation_ = 0;  // advanced by every schedule and cancel
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace tolvane::core
