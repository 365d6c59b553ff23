#pragma once

// The screen a placement is made on, in points (top-left origin, y downward, see device_rect.h),
// and the choice of that screen for a caret.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "frontend/candidates/candidate_orientation.h"
#include "frontend/candidates/candidate_placement_environment.h"
#include "frontend/candidates/device_rect.h"
#include "platform/text_client.h"

namespace tolvane {

// One screen, in points: its number, frame, visible frame (the work area) and backing scale.
struct CandidateScreen {
  std::uint64_t number = 0;
  PointRect frame;
  PointRect visibleFrame;
  double scale = 1;
};

struct TLCandidatePlacement {
  PointLocation origin;  // the window's top-left corner in points
  bool valid = false;
};

struct TLCandidateGeometry {
  double scale = 1;  // the screen's backing scale factor
  tsf::CandidatePlacementEnvironment environment;

  // Places a window of `size` against `anchor` (both in points): converts to device pixels,
  // runs orientation.place and converts its top-left corner back to points.
  TLCandidatePlacement place(tsf::CandidateOrientation& orientation, const PointRect& anchor,
                             const PointSize& size, tsf::CandidateOffsets offsets) const;
};

// The environment for a screen: dpi = round(scale × 96), work = the visible frame in pixels.
tsf::CandidatePlacementEnvironment candidateEnvironment(std::uint64_t monitor, double scale,
                                                        const PointRect& visibleFrame,
                                                        std::uint64_t owner,
                                                        const PointRect& ownerFrame);

// The screen whose frame overlaps the caret most (a zero width counting as 1), else the nearest
// by squared distance; the earlier screen wins a tie. None without screens.
std::optional<std::size_t> chooseCandidateScreen(const PointRect& caret,
                                                 std::span<const PointRect> screenFrames);

// The caret a client reports in device pixels, in points of the screen it lies on (the first
// screen's scale when it lies on none). None without a caret or screens.
std::optional<PointRect> caretInPoints(const std::optional<platform::ScreenRect>& caret,
                                       const std::vector<CandidateScreen>& screens);

}  // namespace tolvane
