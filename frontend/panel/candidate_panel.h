#pragma once

// The candidate window over GTK: a pop-up window at the caret that never takes the keyboard
// focus, kept above other windows, drawn with Cairo at the screen's scale. It routes the three
// gestures that mean something to the input method to handlers the controller installs: the
// wheel, the context click (right button, or left with Control) and the middle-button click.
// Left clicks on a candidate target go to the candidate handler. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frontend/panel/candidate_panel_window.h"
#include "frontend/panel/candidate_wheel.h"

namespace tolvane::frontend {

// A pointer event over the window, in screen points.
struct CandidatePointerEvent {
  double screenX = 0;
  double screenY = 0;
  unsigned button = 0;
  std::uint32_t modifiers = 0;  // platform modifier bits
  std::uint32_t time = 0;       // the event's time in ms, for menus popped up from it
};

class TolvaneCandidatePanel : public CandidatePanelWindow {
 public:
  using PointerHandler = std::function<bool(const CandidatePointerEvent&)>;
  using WheelHandler = std::function<bool(const CandidateScrollEvent&)>;
  using CandidateHandler = std::function<void(const TolvaneCandidateButton&)>;

  // Needs an open GTK display.
  TolvaneCandidatePanel();
  ~TolvaneCandidatePanel() override;

  WheelHandler wheelHandler;
  PointerHandler contextHandler;  // right press, or left press with Control
  PointerHandler cycleHandler;    // middle-button release
  CandidateHandler candidateHandler;

  // The window never becomes key or main.
  bool canBecomeKeyWindow() const { return false; }
  bool canBecomeMainWindow() const { return false; }

  // CandidateMotionPanel
  PointRect frame() const override;
  double backingScale() const override;
  bool isVisible() const override;
  void setFrame(const PointRect& frame) override;
  // Paints what changed at once, at the frame's size, when the window is on screen; otherwise
  // the change waits for the window's next frame.
  void displayIfNeeded() override;
  bool contentFollowsFrame() const override;
  void freezeContent() override;
  void refreshContent(bool frozen) override;
  void thawContent() override;

  // CandidatePanelWindow
  void setContentView(CandidateContentView* view) override;
  CandidateContentView* contentView() const override { return content_; }
  void setCandidateButtons(std::vector<TolvaneCandidateButton> buttons) override;
  const std::vector<TolvaneCandidateButton>& candidateButtons() const override { return buttons_; }
  void setContentSize(const PointSize& size) override;
  void setFrameOrigin(const PointLocation& origin) override;
  void orderFront() override;
  void orderOut() override;
  void constrainViewport(const PointRect& visibleFrame, double scrollOffset) override;
  double scrollOffset() const override { return scrolled_ ? scroll_ : 0; }
  bool scrolled() const override { return scrolled_; }
  void unwrapViewport() override;
  void scrollRectToVisible(const PointRect& rect) override;
  std::vector<CandidateScreen> screens() const override;
  void displaySoon() override;
  bool displayPending() const override { return paintSource_ != 0; }
  void layoutBeforeDisplay(std::function<void()> layout) override;

  // Marks the content as changed; it is painted at the next displayIfNeeded or frame.
  void setNeedsDisplay();

  // The tooltip at window point (x, y): a candidate button's, else the content view's; empty for
  // none.
  std::u16string toolTipAt(double x, double y) const;

  // The native window, for tests and snapshots (a GtkWindow*).
  void* nativeWindow() const;
  // How many times the window has been painted; a paint follows every change of content or
  // frame.
  std::uint64_t paints() const { return paints_; }
  // How many paints found the window at another size than its frame (a resize still pending).
  std::uint64_t mismatchedPaints() const { return mismatchedPaints_; }

  struct Widgets;

 private:
  void connectArea();
  void applyFrame();
  // Brings the native window and its allocation to the frame, in one request to the server.
  void place();
  // Cuts a window without compositing to the content's outline at the frame's size, once the
  // frame or the content has changed.
  void applyShape();
  bool draw(cairo_t* cr);
  bool buttonPressed(const CandidatePointerEvent& event, double x, double y);
  bool buttonReleased(const CandidatePointerEvent& event);
  bool scrolledBy(const CandidateScrollEvent& event);

  std::unique_ptr<Widgets> widgets_;
  CandidateContentView* content_ = nullptr;
  std::vector<TolvaneCandidateButton> buttons_;
  PointRect frame_;  // points
  PointSize contentSize_;
  bool visible_ = false;
  bool frozen_ = false;
  bool scrolled_ = false;
  bool shapeStale_ = false;
  double scroll_ = 0;
  std::uint64_t paints_ = 0;
  std::uint64_t mismatchedPaints_ = 0;
  unsigned int paintSource_ = 0;  // the pending displaySoon, 0 for none
  std::function<void()> layoutBeforeDisplay_;
};

}  // namespace tolvane::frontend
