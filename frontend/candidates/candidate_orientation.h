#pragma once

// Below or above the caret: the window goes below unless it does not fit there, and once above
// it stays above while it still fits, so it does not flip back and forth while the user types.
// Device pixels, y downward.

#include <cstdint>

#include "frontend/candidates/candidate_placement_environment.h"
#include "frontend/candidates/device_rect.h"

namespace tolvane::tsf {

// Gap in pixels between the caret and the window, on both sides.
inline constexpr std::int32_t kCandidateCaretGap = 5;
// Margin kept free at the right edge of the work area.
inline constexpr std::int32_t kCandidateRightMargin = 2;

// Caret-relative adjustments supplied by the window's content. The paddings are transparent
// margins at the top and bottom of the window's picture; all zero for the built-in themes.
struct CandidateOffsets {
  POINT below;
  POINT above;
  std::int32_t topPadding = 0;
  std::int32_t bottomPadding = 0;
};

struct CandidatePlacement {
  POINT origin;  // the window's top-left corner
  bool valid = false;
};

struct CandidateOrientation {
  POINT offset_;  // the `below` or `above` offset used last
  POINT clamp_;   // how far the last placement was moved to stay inside the work area
  bool valid_ = false;
  bool above_ = false;
  std::int32_t referenceY_ = 0;       // caret bottom at the last reference
  std::int64_t referenceHeight_ = 0;  // caret height at the last reference
  CandidatePlacementEnvironment environment_;

  // Places a window of width × height at the caret inside environment.work. Invalid (and
  // nothing changes) for a window smaller than 1 pixel, an unusable caret or an empty work area.
  CandidatePlacement place(const RECT& caret, const CandidatePlacementEnvironment& environment,
                           std::int32_t width, std::int32_t height, CandidateOffsets offsets);

  // Clears the decision (offset_, clamp_, valid_, above_).
  void reset();
};

// How far the caret may move without renewing the reference: 3 pixels at dpi 0, 1 up to dpi 47,
// else (3·dpi + 48) / 96.
std::int64_t caretTolerance(std::uint32_t dpi);

}  // namespace tolvane::tsf
