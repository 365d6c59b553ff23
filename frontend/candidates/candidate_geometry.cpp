/*
 * Bridges points, in which windows and screens are described, and device pixels, in which
 * placement is computed. A caller picks a screen for the caret, builds that screen's environment,
 * and then places the window through an orientation object that the call may update. One scale
 * serves both directions of a placement, so the result returns to the units of its input.
 */
#include "frontend/candidates/candidate_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tolvane {

TLCandidatePlacement TLCandidateGeometry::place(tsf::CandidateOrientation& orientation,
                                                const PointRect& anchor, const PointSize& size,
                                                tsf::CandidateOffsets offsets) const {
  tsf::RECT caret = tsf::deviceRectFromPoints(anchor, scale);
  std::int32_t width = tsf::roundToDevice(size.width * scale);
  std::int32_t height = tsf::roundToDevice(size.height * scale);
  tsf::CandidatePlacement placed = orientation.place(caret, environment, width, height, offsets);
  // A refused placement comes back with valid false and a zero origin, so callers must check the
  // flag before using the origin.
  if (!placed.valid)
    return {};
  return {{placed.origin.x / scale, placed.origin.y / scale}, true};
}

tsf::CandidatePlacementEnvironment candidateEnvironment(std::uint64_t monitor, double scale,
                                                        const PointRect& visibleFrame,
                                                        std::uint64_t owner,
                                                        const PointRect& ownerFrame) {
  tsf::CandidatePlacementEnvironment environment;
  environment.monitor = monitor;
  environment.owner = owner;
  double dpi = std::round(scale * 96);
  // Scale 1.5 gives 144 and scale 2 gives 192. The value is clamped before the cast because
  // converting an out-of-range double to an integer is undefined; a non-finite or non-positive
  // result becomes 0.
  environment.dpi = std::isfinite(dpi) && dpi > 0
                        ? static_cast<std::uint32_t>(std::min(
                              dpi, static_cast<double>(std::numeric_limits<std::uint32_t>::max())))
                        : 0;
  environment.work = tsf::deviceRectFromPoints(visibleFrame, scale);
  // Without an owner the frame is ignored and the bounds keep their default.
  if (owner != 0)
    environment.ownerBounds = tsf::deviceRectFromPoints(ownerFrame, scale);
  return environment;
}

namespace {

// −(overlap area) for an overlapping screen, else the squared distance to it.
double screenScore(const PointRect& caret, const PointRect& screen) {
  double caretRight = caret.x + caret.width;
  double caretBottom = caret.y + caret.height;
  double screenRight = screen.x + screen.width;
  double screenBottom = screen.y + screen.height;
  double overlapW = std::min(caretRight, screenRight) - std::max(caret.x, screen.x);
  double overlapH = std::min(caretBottom, screenBottom) - std::max(caret.y, screen.y);
  if (overlapW > 0 && overlapH > 0)
    return -(overlapW * overlapH);
  double dx = std::max({caret.x - screenRight, screen.x - caretRight, 0.0});
  double dy = std::max({caret.y - screenBottom, screen.y - caretBottom, 0.0});
  return dx * dx + dy * dy;
}

}  // namespace

std::optional<std::size_t> chooseCandidateScreen(const PointRect& caret,
                                                 std::span<const PointRect> screenFrames) {
  PointRect probe = caret;
  // A caret of zero width would have no overlap area with the screen it stands on.
  if (probe.width == 0)
    probe.width = 1;
  std::optional<std::size_t> best;
  double bestScore = 0;
  for (std::size_t i = 0; i < screenFrames.size(); ++i) {
    double score = screenScore(probe, screenFrames[i]);
    // The strict comparison keeps the earlier screen on a tie.
    if (!best || score < bestScore) {
      best = i;
      bestScore = score;
    }
  }
  return best;
}

std::optional<PointRect> caretInPoints(const std::optional<platform::ScreenRect>& caret,
                                       const std::vector<CandidateScreen>& screens) {
  if (!caret || screens.empty())
    return std::nullopt;
  double scale = screens.front().scale;
  for (const CandidateScreen& screen : screens) {
    // Each frame is scaled by its own factor before the test, since the caret is in pixels. A
    // frame at x 0, 1920 points wide at scale 2, covers pixels 0 up to but not including 3840, so
    // a caret at 3000 becomes 1500 points. Only the caret's top-left corner is tested.
    const double s = screen.scale;
    const double left = screen.frame.x * s;
    const double top = screen.frame.y * s;
    if (caret->x >= left && caret->x < left + screen.frame.width * s && caret->y >= top &&
        caret->y < top + screen.frame.height * s) {
      scale = s;
      break;
    }
  }
  // Written as a negation so that NaN is caught along with zero and negative scales before the
  // divisions.
  if (!(scale > 0))
    scale = 1;
  return PointRect{caret->x / scale, caret->y / scale, caret->width / scale, caret->height / scale};
}

}  // namespace tolvane
