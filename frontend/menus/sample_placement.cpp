/*
 * Computes where a sample window fits beside a menu, in three steps that share no state.
 * TLSampleScreen picks the screen, TLChooseSampleRegion picks a side and a scale, and
 * TLSampleFrame turns these into a pixel-aligned rectangle. Empty results mean there is no place
 * to show anything.
 */
#include "frontend/menus/sample_placement.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tolvane::frontend {

// The comparisons are strict, so rectangles that merely share an edge don't intersect.
bool SampleRect::intersects(const SampleRect& other) const {
  return !empty() && !other.empty() && x < other.maxX() && other.x < maxX() && y < other.maxY() &&
         other.y < maxY();
}

SampleRect UnionRect(const SampleRect& a, const SampleRect& b) {
  if (a.empty())
    return b;
  if (b.empty())
    return a;
  const double x = std::min(a.x, b.x);
  const double y = std::min(a.y, b.y);
  return {x, y, std::max(a.maxX(), b.maxX()) - x, std::max(a.maxY(), b.maxY()) - y};
}

std::optional<SampleScreen> TLSampleScreen(const std::vector<SampleScreen>& screens,
                                           const SampleRect& menu) {
  for (const SampleScreen& screen : screens) {
    if (screen.visibleFrame.intersects(menu))
      return screen;
  }
  return std::nullopt;
}

namespace {

// Each region stops kSampleGap short of the menu. With a visible frame from x 0 to 1000 and a menu
// from 100 to 300, the right region starts at 312 and is 688 wide, the left one is 88 wide. A side
// without room is clamped to zero size.
std::array<SampleRegion, 4> regionsAround(const SampleRect& m, const SampleRect& v) {
  const double g = kSampleGap;
  return {{
      {SampleSide::kRight, {m.maxX() + g, v.y, std::max(v.maxX() - m.maxX() - g, 0.0), v.height}},
      {SampleSide::kLeft, {v.x, v.y, std::max(m.x - v.x - g, 0.0), v.height}},
      {SampleSide::kAbove, {v.x, v.y, v.width, std::max(m.y - v.y - g, 0.0)}},
      {SampleSide::kBelow, {v.x, m.maxY() + g, v.width, std::max(v.maxY() - m.maxY() - g, 0.0)}},
  }};
}

}  // namespace

std::optional<SampleRegion> TLChooseSampleRegion(const SampleRect& menu, const SampleRect& visible,
                                                 double w, double h) {
  std::optional<SampleRegion> best;
  for (SampleRegion region : regionsAround(menu, visible)) {
    region.scale = std::min(
        {region.rect.width / std::max(w, 1.0), region.rect.height / std::max(h, 1.0), 1.0});
    // Exact comparison works because the minimum includes the constant 1.0.
    if (region.scale == 1)
      return region;
    if (!best || region.scale > best->scale)
      best = region;
  }
  if (!best || best->scale <= 0)
    return std::nullopt;
  return best;
}

std::optional<SampleRect> TLSampleFrame(const SampleRegion& region, const SampleRect& menu,
                                        double w, double h, double backingScale) {
  const double b = backingScale > 0 ? backingScale : 1;
  const SampleRect& r = region.rect;
  // Rounds down in device pixels: at a backing scale of 2, 100.7 points become floor(201.4) / 2 =
  // 100.5.
  const double width = std::floor(b * std::min(r.width, region.scale * w)) / b;
  const double height = std::floor(b * std::min(r.height, region.scale * h)) / b;
  if (!(width > 0) || !(height > 0))
    return std::nullopt;
  // On the left the sample hugs the region's right edge, next to the menu. Elsewhere it starts at
  // the menu's x, clamped into the region.
  const double x = region.side == SampleSide::kLeft
                       ? r.maxX() - width
                       : std::max(r.x, std::min(menu.x, r.maxX() - width));
  // Above the menu, the region's bottom is the smaller bound, so the sample rests one gap over the
  // menu instead of aligning with its top.
  const double y = std::min(r.maxY() - height, std::max(menu.y, r.y));
  return SampleRect{x, y, width, height};
}

}  // namespace tolvane::frontend
