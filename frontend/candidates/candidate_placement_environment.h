#pragma once

// The host a candidate placement was made for: the screen, the client window and the work area.
// Any difference (the window moved, a desktop panel changed the work area, another screen)
// counts as a new host, which resets the caret anchor and the below/above hysteresis.

#include <cstdint>

#include "frontend/candidates/device_rect.h"

namespace tolvane::tsf {

struct CandidatePlacementEnvironment {
  std::uint64_t epoch = 0;
  std::uint64_t monitor = 0;  // the chosen screen's number
  std::uint64_t owner = 0;    // the client's window id, 0 without one
  std::uint64_t root = 0;
  std::uint32_t dpi = 96;  // round(scale × 96)
  RECT work;               // the screen's work area (visible frame)
  RECT ownerBounds;        // the client window's frame; zero without one
  RECT rootBounds;

  bool sameHost(const CandidatePlacementEnvironment& other) const { return *this == other; }
  bool operator==(const CandidatePlacementEnvironment&) const = default;
};

}  // namespace tolvane::tsf
