#pragma once

// Content taller than the screen allows is shown in a scroll view; these are its measures, in
// points, so the view only has to apply them.

namespace tolvane {

// Space kept free above and below a scrolled window.
inline constexpr double kCandidateViewportMargin = 8;

// The tallest the window may be on a screen whose visible frame is visibleHeight high.
double candidateViewportLimit(double visibleHeight);

// The scroll offset (distance from the top) restored after a rebuild, limited to the room the
// content leaves: between 0 and max(contentHeight − clipHeight, 0).
double restoredScrollOffset(double offset, double contentHeight, double clipHeight);

}  // namespace tolvane
