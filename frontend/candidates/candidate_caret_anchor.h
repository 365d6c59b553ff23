#pragma once

// The caret position the candidate window is placed against. While the user types, the anchor
// follows the caret; once the caret wraps to a new line the anchor locks, so the window does not
// jump for the rest of the composition. The owner resets it when a new composition starts, after
// a commit, or when the caret moves while the preedit stays the same.

#include <string>
#include <string_view>

#include "frontend/candidates/candidate_placement_environment.h"
#include "frontend/candidates/device_rect.h"

namespace tolvane {
namespace tsf {

struct CandidateCaretAnchor {
  bool valid_ = false;
  bool locked_ = false;  // the caret wrapped to a new line
  bool armed_ = false;   // the input changed since the anchor was set
  std::u16string initialInput_;
  RECT previous_;  // the caret of the last update
  RECT anchor_;
  CandidatePlacementEnvironment environment_;

  // Feeds the caret of one refresh (device pixels) and returns the rectangle to place against.
  // An unusable caret changes nothing and returns the anchor, or the caret when there is none.
  RECT update(const RECT& caret, const CandidatePlacementEnvironment& environment,
              std::u16string_view input);

  // Forgets the anchor: the next update starts afresh.
  void reset();
};

}  // namespace tsf

struct TLCandidateGeometry;

// The anchor in window-system points: converts with the geometry's scale and environment.
class TLCandidateCaretAnchor {
 public:
  PointRect update(const PointRect& caret, std::u16string_view input,
                   const TLCandidateGeometry& geometry);
  void reset() { anchor_.reset(); }

  tsf::CandidateCaretAnchor anchor_;
};

}  // namespace tolvane
