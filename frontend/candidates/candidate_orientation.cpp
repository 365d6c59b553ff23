/*
 * Chooses a window position below or above the caret and clamps it into the work area. place first
 * lets trackReference drop an outdated side, then measures both positions, decides with
 * decideAbove and stores the result for the next call. Sums are done in 64 bits and saturated only
 * at the end, so extreme coordinates cannot overflow.
 */
#include "frontend/candidates/candidate_orientation.h"

#include <algorithm>

namespace tolvane::tsf {
namespace {

using Wide = std::int64_t;

bool isEmptyArea(const RECT& r) {
  return r.right <= r.left || r.bottom <= r.top;
}

// A window larger than the area makes high fall below low; high is then raised to low, so the left
// or top edge wins. For example, (50, 0, -20) gives 0.
Wide clampWide(Wide value, Wide low, Wide high) {
  return std::clamp(value, low, std::max(high, low));
}

struct FitTests {
  bool topFitsBelow, topFitsAbove, bottomFitsBelow, bottomFitsAbove, roomAbove;
};

// The below/above decision for tops that do (or do not) fit, favouring the current side.
bool decideAbove(bool above, const FitTests& f) {
  if (!f.topFitsBelow && !f.topFitsAbove)
    return f.roomAbove;
  if (f.topFitsAbove && !f.topFitsBelow)
    return f.bottomFitsAbove || f.roomAbove;  // staying above needs bottomFitsAbove anyway
  if (f.topFitsBelow && !f.topFitsAbove)
    return !f.bottomFitsBelow && f.roomAbove;
  // Both tops fit from here on. A window already above stays there even if below would fit too,
  // which is what prevents flipping.
  if (above && f.bottomFitsAbove)
    return true;
  if (f.bottomFitsBelow)
    return false;
  return f.bottomFitsAbove || f.roomAbove;
}

}  // namespace

std::int64_t caretTolerance(std::uint32_t dpi) {
  if (dpi == 0)
    return 3;
  if (dpi <= 47)
    return 1;
  // Adding 48 rounds to the nearest pixel: dpi 96 gives 3, dpi 144 gives 480 / 96 = 5.
  return (3 * static_cast<Wide>(dpi) + 48) / 96;
}

namespace {

// Renews the caret reference when the caret moved beyond the tolerance; moving up returns the
// window below. A new host starts below.
void trackReference(CandidateOrientation& o, const RECT& caret,
                    const CandidatePlacementEnvironment& environment) {
  Wide h = static_cast<Wide>(caret.bottom) - caret.top;
  Wide delta = static_cast<Wide>(caret.bottom) - o.referenceY_;
  bool newHost = !o.valid_ || !environment.sameHost(o.environment_);
  // At most a quarter of the smaller caret height: at dpi 96 a height of 20 allows 3 pixels, a
  // height of 8 only 2.
  Wide d = std::min(std::min(o.referenceHeight_, h) / 4, caretTolerance(environment.dpi));
  if (newHost || delta < -d)
    o.above_ = false;
  // Within the tolerance the old reference stays, so small moves add up: with a tolerance of 3,
  // two moves of 2 down make a delta of 4 and renew it.
  if (newHost || delta < -d || delta > d) {
    o.referenceY_ = caret.bottom;
    o.referenceHeight_ = h;
  }
}

struct Paddings {
  Wide top = 0;
  Wide bottom = 0;
};

// Negative paddings, or paddings that leave no picture, count as none.
Paddings usablePaddings(const CandidateOffsets& offsets, std::int32_t height) {
  Paddings p{offsets.topPadding, offsets.bottomPadding};
  if (p.top < 0 || p.bottom < 0 || p.top + p.bottom >= height)
    return {};
  return p;
}

}  // namespace

CandidatePlacement CandidateOrientation::place(const RECT& caret,
                                               const CandidatePlacementEnvironment& environment,
                                               std::int32_t width, std::int32_t height,
                                               CandidateOffsets offsets) {
  const RECT& w = environment.work;
  if (width < 1 || height < 1 || !isUsableCaret(caret) || isEmptyArea(w))
    return {};
  trackReference(*this, caret, environment);
  Paddings pad = usablePaddings(offsets, height);

  Wide belowY = static_cast<Wide>(caret.bottom) + offsets.below.y + kCandidateCaretGap;
  // With a caret from 100 to 120, a height of 200 and no offsets, belowY is 125 and aboveY is
  // -105.
  Wide aboveY = static_cast<Wide>(caret.top) - kCandidateCaretGap - height + offsets.above.y;
  FitTests fit{
      .topFitsBelow = belowY + pad.top >= w.top,
      .topFitsAbove = aboveY + pad.top >= w.top,
      .bottomFitsBelow = belowY + height - pad.bottom <= w.bottom,
      .bottomFitsAbove = aboveY + height - pad.bottom <= w.bottom,
      .roomAbove =
          static_cast<Wide>(caret.top) - w.top > static_cast<Wide>(w.bottom) - caret.bottom,
  };
  above_ = decideAbove(above_, fit);
  // Stored only now, because trackReference compares the new environment with the previous one.
  environment_ = environment;
  valid_ = true;
  offset_ = above_ ? offsets.above : offsets.below;

  // Clamp into the work area, keeping a margin at the right edge.
  Wide x = static_cast<Wide>(caret.left) + offset_.x;
  Wide y = above_ ? aboveY : belowY;
  Wide clampedX = clampWide(x, w.left, static_cast<Wide>(w.right) - width - kCandidateRightMargin);
  // Only the transparent paddings may reach outside the work area.
  Wide clampedY = clampWide(y, w.top - pad.top, static_cast<Wide>(w.bottom) - height + pad.bottom);
  clamp_ = {saturateToInt32(clampedX - x), saturateToInt32(clampedY - y)};
  return {{saturateToInt32(clampedX), saturateToInt32(clampedY)}, true};
}

// The reference fields can stay, since a false valid_ makes the next place renew them.
void CandidateOrientation::reset() {
  offset_ = {};
  clamp_ = {};
  valid_ = false;
  above_ = false;
}

}  // namespace tolvane::tsf
