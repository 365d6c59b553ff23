#pragma once

// The candidate window as the refresh sees it: a content view, click targets for the candidates
// of the built-in theme, a frame in screen points (device_rect.h) and the screens it can be
// placed on. TolvaneCandidatePanel implements it over GTK; the
// refresh's tests implement it without a display.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frontend/candidates/candidate_geometry.h"
#include "frontend/candidates/candidate_motion.h"
#include "frontend/candidates/device_rect.h"
#include "frontend/panel/candidate_content_view.h"

namespace tolvane::frontend {

// A click target over one candidate of the built-in theme, in content coordinates (points, top
// left origin). A click reports the tag (the index on the page) and the content revision it was
// made for, so that the controller can ignore a click on content that changed since.
struct TolvaneCandidateButton {
  PointRect frame;
  std::size_t tag = 0;
  std::uint64_t candidateContentRevision = 0;
  std::u16string toolTip;
  bool operator==(const TolvaneCandidateButton&) const = default;
};

class CandidatePanelWindow : public CandidateMotionPanel {
 public:
  // The content drawn in the window; not owned, null for none.
  virtual void setContentView(CandidateContentView* view) = 0;
  virtual CandidateContentView* contentView() const = 0;
  virtual void setCandidateButtons(std::vector<TolvaneCandidateButton> buttons) = 0;
  virtual const std::vector<TolvaneCandidateButton>& candidateButtons() const = 0;

  // Resizes the window keeping its top edge; a content taller than the screen allows is shown
  // scrolled (see constrainViewport).
  virtual void setContentSize(const PointSize& size) = 0;
  // Moves the window's top-left corner.
  virtual void setFrameOrigin(const PointLocation& origin) = 0;
  // Shows the window above every other, without taking the focus.
  virtual void orderFront() = 0;
  virtual void orderOut() = 0;

  // Content taller than the visible frame allows is clipped to candidateViewportLimit and
  // scrolled to `scrollOffset` from its top; shorter content is shown whole.
  virtual void constrainViewport(const PointRect& visibleFrame, double scrollOffset) = 0;
  // The distance scrolled from the top of the content; 0 when not scrolled.
  virtual double scrollOffset() const = 0;
  virtual bool scrolled() const = 0;
  // Shows the content whole again at its own size.
  virtual void unwrapViewport() = 0;
  // Scrolls the content rectangle (content coordinates) into view; an empty one scrolls nothing.
  virtual void scrollRectToVisible(const PointRect& rect) = 0;

  virtual std::vector<CandidateScreen> screens() const = 0;

  // Paints the window's changes as soon as the events already waiting are handled, without
  // waiting for the window's next frame: a single key paints at once, a burst of keys once.
  virtual void displaySoon() { displayIfNeeded(); }
  // Whether changes wait for a displaySoon that has not run yet: the main loop has not been idle
  // since, so events are queued behind the change.
  virtual bool displayPending() const { return false; }
  // Runs `layout` once the events already waiting are handled, right before the paint it asks
  // for; a later request before then takes its place, an empty one drops it.
  virtual void layoutBeforeDisplay(std::function<void()> layout) {
    if (layout)
      layout();
  }
};

}  // namespace tolvane::frontend
