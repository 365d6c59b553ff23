/*
 * Turns a stream of scroll events into single steps with a mode and a direction, and computes the
 * font size after such a step. Wheel notches step at once, while precise distance is summed in
 * remainder_ across events; mode_ and lastTime_ decide whether the next event continues that sum.
 * Declined events and inertia reset all three.
 */
#include "frontend/panel/candidate_wheel.h"

#include <cmath>

namespace tolvane::frontend {

CandidateWheelStep CandidateWheel::accumulate(const CandidateScrollEvent& event, bool sentence) {
  const bool shift = (event.modifiers & platform::kModifierShift) != 0;
  const bool option = (event.modifiers & platform::kModifierOption) != 0;
  const bool controlOrCommand =
      (event.modifiers & (platform::kModifierControl | platform::kModifierCommand)) != 0;
  const double delta = shift && event.deltaY == 0 ? event.deltaX : event.deltaY;
  const double t = event.timestamp;
  if (!std::isfinite(delta) || delta == 0 || !std::isfinite(t) ||
      (event.precise && controlOrCommand)) {
    clear();
    return {};
  }
  std::int32_t mode = kWheelModeNone;
  if (shift && sentence) {
    mode = kWheelModePaging;
  } else if (option || !event.precise) {
    mode = kWheelModeFontSize;
  } else {
    clear();  // a plain trackpad scroll belongs to the window
    return {};
  }
  if (event.momentum) {
    clear();  // inertia never changes anything
    return {true};
  }

  // A new mode, a time running backwards, a long pause or a reversed direction drops the distance
  // gathered so far.
  const bool restart = mode != mode_ || t < lastTime_ || t - lastTime_ > kWheelPauseSeconds ||
                       (delta > 0) != (remainder_ > 0);
  const double base = restart ? 0 : remainder_;
  mode_ = mode;
  lastTime_ = t;
  std::int32_t direction = 0;
  if (event.precise) {
    const double sum = base + delta;
    remainder_ = sum;
    if (std::fabs(sum) < kWheelPreciseStep) {
      return {true};
    }
    direction = sum > 0 ? 1 : -1;
    // One event makes at most one step, and whole steps beyond it are dropped: 12 then 33 sum to
    // 45, which gives one step and leaves 5.
    remainder_ = std::fmod(sum, kWheelPreciseStep);
  } else {
    remainder_ = 0;
    direction = delta > 0 ? 1 : -1;
  }
  return {true, mode, direction};
}

double SteppedCandidateFontSize(double current, std::int32_t direction) {
  const double stepped = current + 0.5 * direction;
  if (stepped < 3) {
    return 3;
  }
  return std::round(std::min(stepped, 200.0) * 100) / 100;
}

}  // namespace tolvane::frontend
