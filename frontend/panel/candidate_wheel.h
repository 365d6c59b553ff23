#pragma once

// The scroll wheel over the candidate window: a mouse wheel (or a trackpad with Option) changes
// the candidate font size by half a point per step, Shift in a whole-sentence session turns
// pages. Trackpad distance is accumulated until it makes a step of 20 points. Pure model; the
// controller applies the step.

#include <cstdint>
#include <optional>

#include "platform/key_event.h"

namespace tolvane::frontend {

// One scroll event as the window system delivers it.
struct CandidateScrollEvent {
  double deltaX = 0;
  double deltaY = 0;            // positive: scrolling up
  bool precise = false;         // trackpad deltas in points rather than wheel notches
  bool momentum = false;        // an inertial event following the gesture
  double timestamp = 0;         // seconds
  std::uint32_t modifiers = 0;  // platform modifier bits
};

inline constexpr std::int32_t kWheelModeNone = 0;
inline constexpr std::int32_t kWheelModeFontSize = 2;
inline constexpr std::int32_t kWheelModePaging = 3;

// Trackpad distance in points that makes one step.
inline constexpr double kWheelPreciseStep = 20;
// A pause longer than this discards the accumulated distance.
inline constexpr double kWheelPauseSeconds = 0.5;

// What one scroll event asks for.
struct CandidateWheelStep {
  bool consumed = false;
  std::int32_t mode = kWheelModeNone;  // font size or paging when a step was made
  std::int32_t direction = 0;          // +1 up, −1 down, 0 no step
};

struct CandidateWheel {
  double remainder_ = 0;
  double lastTime_ = 0;
  std::int32_t mode_ = kWheelModeNone;

  void clear() { *this = CandidateWheel{}; }

  // The mode and direction of `event`, or not consumed (the window
  // scrolls instead). `sentence`: the session is a whole-sentence session.
  CandidateWheelStep accumulate(const CandidateScrollEvent& event, bool sentence);
};

// The font size after one step: +0.5 per direction, at least 3, at most 200, two decimals.
double SteppedCandidateFontSize(double current, std::int32_t direction);

}  // namespace tolvane::frontend
