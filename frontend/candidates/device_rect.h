#pragma once

// The one coordinate convention of everything above the platform layer: the origin at the top
// left of the desktop, y growing downward, in device-independent points (`PointRect`), as the
// desktop itself reports screens, work areas and windows. Placement is decided in the same axes
// in integer device pixels (`tsf::RECT`); the two differ by the screen's scale alone.

#include <cstdint>

#include "platform/device_pixels.h"

namespace tolvane {

struct PointRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const PointRect&) const = default;
};

struct PointSize {
  double width = 0;
  double height = 0;
  bool operator==(const PointSize&) const = default;
};

struct PointLocation {
  double x = 0;
  double y = 0;
  bool operator==(const PointLocation&) const = default;
};

// True when every field is finite, the width is at least 0 and the height more than 0.
bool isUsableCaretRect(const PointRect& rect);

namespace tsf {

// A caret is usable when it has height (bottom > top) and no negative width.
bool isUsableCaret(const RECT& caret);

// round(value): clamped to the int32 range first, then rounded half away from zero. Not-a-number
// counts as 0, so a broken client rectangle can never reach an undefined conversion.
std::int32_t roundToDevice(double value);

// left = round(x·s), top = round(y·s), right = round((x + width)·s),
// bottom = round((y + height)·s).
RECT deviceRectFromPoints(const PointRect& rect, double scale);

// The way back: x = left/s, y = top/s, width = (right − left)/s, height = (bottom − top)/s.
PointRect pointsFromDeviceRect(const RECT& rect, double scale);

// Sums and products of placement arithmetic are taken in 64 bits and saturated back.
std::int32_t saturateToInt32(std::int64_t value);

}  // namespace tsf
}  // namespace tolvane
