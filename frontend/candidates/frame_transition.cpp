/*
 * Works out where a sliding frame stands at a given moment. start() records both ends, the start
 * time and the number of steps; Sample() turns elapsed time into a whole step and eases each field
 * between the ends. The caller passes the time to both, in milliseconds of the same clock.
 */
#include "frontend/candidates/frame_transition.h"

#include <algorithm>

namespace tolvane::tsf {
namespace {

// from + (to − from)·e; the difference is taken wide, so frames far apart still meet.
std::int32_t ease(std::int32_t from, std::int32_t to, double e) {
  double difference = static_cast<double>(static_cast<std::int64_t>(to) - from);
  return roundToDevice(from + difference * e);
}

}  // namespace

FrameRect frameRectFromPoints(const PointRect& rect, double scale) {
  return {roundToDevice(rect.x * scale), roundToDevice(rect.y * scale),
          roundToDevice(rect.width * scale), roundToDevice(rect.height * scale)};
}

std::uint32_t transitionFrames(std::uint32_t durationMs) {
  // Adding 19 before dividing by 20 rounds up: 10 ms gives 79 / 20 = 3 steps and 1 ms gives 25 /
  // 20 = 1, so a nonzero duration has at least one step to divide by in Sample(). The 64-bit
  // product cannot overflow.
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(durationMs) * 6 + 19) / 20);
}

void FrameTransition::start(const FrameRect& from, const FrameRect& to, std::uint64_t now,
                            std::uint32_t durationMs) {
  from_ = from;
  to_ = to;
  started_ = now;
  duration_ = durationMs;
  frames_ = transitionFrames(durationMs);
  active_ = from_ != to_ && durationMs != 0;
}

FrameRect FrameTransition::Sample(std::uint64_t now) {
  if (duration_ == 0)
    return to_;
  // A `now` earlier than the start counts as no time elapsed; the unsigned difference would
  // otherwise wrap to a huge value and end the slide.
  std::uint64_t elapsed = now > started_ ? now - started_ : 0;
  // Over 200 ms with 60 steps, 50 ms gives 50 * 60 / 200 = step 15, so t = 0.25 and e = 0.15625.
  std::uint64_t step = std::min<std::uint64_t>(elapsed, duration_) * frames_ / duration_;
  if (step == frames_) {
    active_ = false;
    return to_;
  }
  double t = static_cast<double>(step) / frames_;
  double e = t * t * (3 - 2 * t);
  return {ease(from_.x, to_.x, e), ease(from_.y, to_.y, e), ease(from_.width, to_.width, e),
          ease(from_.height, to_.height, e)};
}

}  // namespace tolvane::tsf
