/*
 * Keeps a steady rectangle to place the candidate window against while the caret moves. Each
 * refresh compares the caret with the previous usable one and either moves the anchor or locks it,
 * and a change of host starts over. The point-based wrapper converts to device pixels and back
 * around the same logic.
 */
#include "frontend/candidates/candidate_caret_anchor.h"

#include <cstdint>

#include "frontend/candidates/candidate_geometry.h"

namespace tolvane {
namespace tsf {
namespace {

// The caret jumped left by more than three line heights and down by more than half a line.
bool wrapped(const RECT& previous, const RECT& caret) {
  std::int64_t h = static_cast<std::int64_t>(previous.bottom) - previous.top;
  std::int64_t left = static_cast<std::int64_t>(previous.left) - caret.left;
  std::int64_t down = static_cast<std::int64_t>(caret.top) - previous.top;
  return left > 3 * h && 2 * down > h;
}

}  // namespace

RECT CandidateCaretAnchor::update(const RECT& caret,
                                  const CandidatePlacementEnvironment& environment,
                                  std::u16string_view input) {
  if (!isUsableCaret(caret))
    return valid_ ? anchor_ : caret;
  if (valid_ && environment.sameHost(environment_)) {
    // Until the input first changes, the caret may move anywhere without counting as a wrap. Once
    // armed, going back to the initial input does not disarm it.
    if (!armed_ && input == initialInput_) {
      anchor_ = caret;
    } else if (!locked_) {
      armed_ = true;
      if (wrapped(previous_, caret))
        locked_ = true;
      else
        anchor_ = caret;
    }
  } else {
    locked_ = false;
    armed_ = false;
    initialInput_ = input;
    anchor_ = caret;
  }
  previous_ = caret;
  environment_ = environment;
  valid_ = true;
  return anchor_;
}

void CandidateCaretAnchor::reset() {
  valid_ = false;
  locked_ = false;
  armed_ = false;
  initialInput_.clear();
}

}  // namespace tsf

PointRect TLCandidateCaretAnchor::update(const PointRect& caret, std::u16string_view input,
                                         const TLCandidateGeometry& geometry) {
  tsf::RECT device = tsf::deviceRectFromPoints(caret, geometry.scale);
  return tsf::pointsFromDeviceRect(anchor_.update(device, geometry.environment, input),
                                   geometry.scale);
}

}  // namespace tolvane
