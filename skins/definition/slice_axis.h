#pragma once

// Nine-slice division of one axis of a background image.

#include <cstdint>
#include <vector>

#include "skins/definition/definition.h"

namespace tolvane::skin {

struct AxisSlice {
  float sourceStart = 0;
  float sourceLength = 0;
  float targetStart = 0;
  float targetLength = 0;

  bool operator==(const AxisSlice&) const = default;
};

// Above this many tiles per middle pixel the middle is stretched instead of tiled.
inline constexpr float kMaxTileRatio = 64;

// The slices, in drawing order, that draw `length` source pixels onto `target` points: the fixed
// head and tail (shrunk together when the target is shorter) and the middle stretched or tiled.
// Empty for a zero length or a target that is not a positive finite number.
std::vector<AxisSlice> sliceAxis(std::uint32_t length, float target, const Stretch& stretch);

}  // namespace tolvane::skin
