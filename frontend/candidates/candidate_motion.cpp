/*
 * Moves a window from an old frame to the one it already has. presentFrom starts or keeps a
 * transition and the ticker, each tick runs sample, and cancel stops the ticker and thaws the
 * content. The transition works in device pixels and the panel in points, with scale_ linking the
 * two.
 */
#include "frontend/candidates/candidate_motion.h"

#include <algorithm>
#include <utility>

namespace tolvane {
namespace {

std::uint64_t steadyUptimeMs() {
  auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

// A device frame back in points; a frame thinner than one pixel is drawn one pixel thick.
PointRect pointsFromFrame(const tsf::FrameRect& r, double scale) {
  double w = std::max(r.width, 1);
  double h = std::max(r.height, 1);
  return {r.x / scale, r.y / scale, w / scale, h / scale};
}

}  // namespace

TLCandidateMotion::TLCandidateMotion(std::weak_ptr<CandidateMotionPanel> panel,
                                     CandidateMotionServices services)
    : panel_(std::move(panel)), services_(std::move(services)) {
  // The clock is called without a test later on, so an empty one is replaced here; reduceMotion
  // and ticker may stay empty and are tested where they are used.
  if (!services_.uptimeMs)
    services_.uptimeMs = steadyUptimeMs;
}

TLCandidateMotion::~TLCandidateMotion() {
  // The tick captures this, so it must not outlive the object.
  stopTicker();
}

void TLCandidateMotion::presentFrom(const PointRect& from, bool enabled, std::uint32_t durationMs) {
  std::shared_ptr<CandidateMotionPanel> panel = panel_.lock();
  if (!panel) {
    cancel();
    return;
  }
  PointRect target = panel->frame();
  double scale = panel->backingScale();
  if (scale == 0)
    scale = 1;
  // Reads the previous scale_, so it has to come before the assignment below.
  bool same = transition_.active_ && target == target_ && scale == scale_ &&
              durationMs == transition_.duration_;
  scale_ = scale;
  bool reduce = services_.reduceMotion && services_.reduceMotion();
  if (!enabled || durationMs == 0 || reduce || (!same && from == target)) {
    cancel();
    return;
  }
  // Content still frozen by an earlier call is thawed first, so freezeContent starts from unfrozen
  // content.
  prepareLayout();
  if (!panel->contentFollowsFrame()) {
    panel->freezeContent();
    contentFrozen_ = true;
  }
  target_ = target;
  if (!same) {
    transition_.start(tsf::frameRectFromPoints(from, scale),
                      tsf::frameRectFromPoints(target, scale), services_.uptimeMs(), durationMs);
  }
  if (!ticking_ && services_.ticker) {
    services_.ticker->start([this] { sample(); });
    ticking_ = true;
  }
  sample();
}

void TLCandidateMotion::sample() {
  std::shared_ptr<CandidateMotionPanel> panel = panel_.lock();
  if (!panel || !panel->isVisible()) {
    cancel();
    return;
  }
  tsf::FrameRect r = transition_.Sample(services_.uptimeMs());
  // Sample runs first because active_ is read after it. The last step sets target_ itself, as a
  // frame rebuilt from whole pixels may differ slightly.
  panel->setFrame(transition_.active_ ? pointsFromFrame(r, scale_) : target_);
  panel->refreshContent(contentFrozen_);
  panel->displayIfNeeded();
  if (!transition_.active_)
    cancel();
}

void TLCandidateMotion::cancel() {
  stopTicker();
  transition_.active_ = false;
  prepareLayout();
}

void TLCandidateMotion::prepareLayout() {
  if (!contentFrozen_)
    return;
  contentFrozen_ = false;
  if (std::shared_ptr<CandidateMotionPanel> panel = panel_.lock())
    panel->thawContent();
}

void TLCandidateMotion::stopTicker() {
  if (ticking_ && services_.ticker)
    services_.ticker->stop();
  ticking_ = false;
}

}  // namespace tolvane
