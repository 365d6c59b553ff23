#include "core/table/output/manual_timer.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "core/table/output/upper_case_command.h"

namespace tolvane::core {
namespace {

constexpr std::int32_t kMaxDelay = std::numeric_limits<std::int32_t>::max();

// The minutes of a timer command as ASCII: digits and at most one ".".
std::string commandMinutes(std::u16string_view command) {
  std::string minutes;
  for (const char16_t unit : command.substr(2)) {
    if (unit != u',' && unit != u'\n')
      minutes += char(unit);
  }
  return minutes;
}

bool hasWholeDigit(const std::string& minutes) {
  const std::string whole = minutes.substr(0, minutes.find('.'));
  return whole.find_first_not_of('0') != std::string::npos;
}

}  // namespace

std::optional<std::int32_t> ManualTimerDelayMilliseconds(double minutes) {
  if (minutes <= 0)
    return std::nullopt;
  const double milliseconds = minutes * 60.0 * 1000.0;
  if (!std::isfinite(milliseconds) || milliseconds > double(kMaxDelay))
    return kMaxDelay;
  return std::int32_t(milliseconds);
}

std::optional<std::int32_t> ManualTimerCommandDelay(std::u16string_view command) {
  if (ClassifyUpperCaseCommand(command) != kUpperCaseTimer)
    return std::nullopt;
  const std::string minutes = commandMinutes(command);
  double value = 0;
  const char* end = minutes.data() + minutes.size();
  const auto [stop, error] = std::from_chars(minutes.data(), end, value, std::chars_format::fixed);
  if (error == std::errc::result_out_of_range) {
    return hasWholeDigit(minutes) ? std::optional(kMaxDelay) : std::nullopt;
  }
  if (error != std::errc() || stop != end)
    return std::nullopt;
  return ManualTimerDelayMilliseconds(value);
}

ManualTimer::ManualTimer(std::function<void()> callback) : callback_(std::move(callback)) {
  if (!callback_)
    throw std::invalid_argument("Timer callback is required");
}

ManualTimer::~ManualTimer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    deadline_.reset();
  }
  wake_.notify_all();
  if (worker_.joinable())
    worker_.join();
}

void ManualTimer::ScheduleDelay(std::int32_t milliseconds) {
  {
    std::lock_guard lock(mutex_);
    if (!worker_.joinable()) {
      try {
        worker_ = std::thread([this] { Run(); });
      } catch (const std::system_error& error) {
        throw std::system_error(error.code(), "thread constructor failed");
      }
    }
    deadline_ = Clock::now() + std::chrono::milliseconds(milliseconds);
    ++generation_;
  }
  wake_.notify_all();
}

bool ManualTimer::ScheduleMinutes(double minutes) {
  const auto delay = ManualTimerDelayMilliseconds(minutes);
  if (delay)
    ScheduleDelay(*delay);
  return delay.has_value();
}

bool ManualTimer::ScheduleCommand(std::u16string_view command) {
  const auto delay = ManualTimerCommandDelay(command);
  if (delay)
    ScheduleDelay(*delay);
  return delay.has_value();
}

void ManualTimer::Cancel() {
  {
    std::lock_guard lock(mutex_);
    deadline_.reset();
    ++generation_;
  }
  wake_.notify_all();
}

void ManualTimer::Run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (!deadline_) {
      wake_.wait(lock, [this] { return deadline_.has_value() || stopping_; });
      continue;
    }
    const std::uint64_t generation = generation_;
    const Clock::time_point due = *deadline_;
    const bool superseded =
        wake_.wait_until(lock, due, [&] { return stopping_ || generation_ != generation; });
    if (superseded)
      continue;
    deadline_.reset();
    Fire();
  }
}

// Runs a copy of the callback on its own detached thread; a reminder that cannot be started, or
// a callback that throws, must not take the input method down.
void ManualTimer::Fire() {
  try {
    std::thread([callback = callback_] {
      try {
        callback();
      } catch (...) {
      }
    }).detach();
  } catch (...) {
  }
}

}  // namespace tolvane::core
