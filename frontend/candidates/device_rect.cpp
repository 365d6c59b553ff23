/*
 * Checks caret rectangles and converts between points and device pixels, saturating at the 32-bit
 * range instead of overflowing.
 */
#include "frontend/candidates/device_rect.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tolvane {

bool isUsableCaretRect(const PointRect& rect) {
  // A caret may have no width but needs a height.
  return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) &&
         std::isfinite(rect.height) && rect.width >= 0 && rect.height > 0;
}

namespace tsf {

bool isUsableCaret(const RECT& caret) {
  return caret.bottom > caret.top && caret.right >= caret.left;
}

std::int32_t roundToDevice(double value) {
  // Clamping leaves NaN as it is, and casting it to an integer is undefined.
  if (std::isnan(value))
    return 0;
  constexpr double kLow = std::numeric_limits<std::int32_t>::min();
  constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::round(std::clamp(value, kLow, kHigh)));
}

RECT deviceRectFromPoints(const PointRect& rect, double scale) {
  // Rounds the edges, not the size, so rectangles sharing an edge still meet: x 0.3 with width 0.4
  // at scale 1 spans 0 to 1.
  return {roundToDevice(rect.x * scale), roundToDevice(rect.y * scale),
          roundToDevice((rect.x + rect.width) * scale),
          roundToDevice((rect.y + rect.height) * scale)};
}

PointRect pointsFromDeviceRect(const RECT& rect, double scale) {
  auto span = [](std::int32_t low, std::int32_t high) {
    // Widened first, since the distance between two 32-bit edges may not fit 32 bits.
    return static_cast<double>(static_cast<std::int64_t>(high) - low);
  };
  return {rect.left / scale, rect.top / scale, span(rect.left, rect.right) / scale,
          span(rect.top, rect.bottom) / scale};
}

std::int32_t saturateToInt32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace tsf
}  // namespace tolvane
