#pragma once

// Where the skin sample goes beside an open menu: pure functions of rectangles in screen
// points (top-left origin, y downward), tried right, left, above, then below the menu.

#include <optional>
#include <vector>

namespace tolvane::frontend {

inline constexpr double kSampleGap = 12;

struct SampleRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
  bool empty() const { return width <= 0 || height <= 0; }
  bool intersects(const SampleRect& other) const;
  bool operator==(const SampleRect&) const = default;
};

// The smallest rectangle holding both; an empty one counts as nothing.
SampleRect UnionRect(const SampleRect& a, const SampleRect& b);

struct SampleScreen {
  SampleRect visibleFrame;
  double backingScale = 1;
};

// The first screen whose visible frame meets `menu`.
std::optional<SampleScreen> TLSampleScreen(const std::vector<SampleScreen>& screens,
                                           const SampleRect& menu);

enum class SampleSide { kRight = 0, kLeft = 1, kAbove = 2, kBelow = 3 };

struct SampleRegion {
  SampleSide side = SampleSide::kRight;
  SampleRect rect;
  double scale = 0;  // at most 1
};

// The region for a sample of natural size (w, h): the first with scale 1, else the largest
// scale (the earlier on ties); nothing when no region has room.
std::optional<SampleRegion> TLChooseSampleRegion(const SampleRect& menu, const SampleRect& visible,
                                                 double w, double h);

// The sample's frame in the region: size floored to device pixels of `backingScale`, placed
// against the menu and top-aligned with it; nothing when it has no area.
std::optional<SampleRect> TLSampleFrame(const SampleRegion& region, const SampleRect& menu,
                                        double w, double h, double backingScale);

}  // namespace tolvane::frontend
