#pragma once

// Rectangles and points in integer device pixels, y growing downward: the coordinates in which
// the candidate window and skin offsets are placed.

#include <cstdint>

namespace tolvane::tsf {

struct RECT {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  bool operator==(const RECT&) const = default;
};

struct POINT {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const POINT&) const = default;
};

}  // namespace tolvane::tsf
