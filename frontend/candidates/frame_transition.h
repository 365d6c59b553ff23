#pragma once

// One slide of the candidate window from a start frame to a target frame, in device pixels. The
// position changes in `frames_` discrete steps eased in and out (smoothstep).

#include <cstdint>

#include "frontend/candidates/device_rect.h"

namespace tolvane::tsf {

// A window frame in device pixels: (x, y) is the top-left corner, y growing downward.
struct FrameRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const FrameRect&) const = default;
};

// x = round(x·s), y = round(y·s), width = round(width·s), height = round(height·s),
// saturating like roundToDevice.
FrameRect frameRectFromPoints(const PointRect& rect, double scale);

// Steps of a transition lasting durationMs: 30 per 100 ms, rounded up.
std::uint32_t transitionFrames(std::uint32_t durationMs);

struct FrameTransition {
  FrameRect from_;
  FrameRect to_;
  std::uint64_t started_ = 0;  // uptime in ms
  std::uint32_t frames_ = 6;
  std::uint32_t duration_ = 200;  // ms
  bool active_ = false;

  // Starts a transition at `now`; active only when the frames differ and durationMs is not 0.
  void start(const FrameRect& from, const FrameRect& to, std::uint64_t now,
             std::uint32_t durationMs);

  // The frame at `now`. Reaching the last step ends the transition (active_ false).
  FrameRect Sample(std::uint64_t now);
};

}  // namespace tolvane::tsf
