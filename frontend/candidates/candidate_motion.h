#pragma once

// Slides the candidate window from its previous frame to the new one instead of letting it jump.
// The window, the 10 ms ticker, the clock and the reduce-motion setting come in from the view, so
// the whole behaviour runs without a window system. Main thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "frontend/candidates/device_rect.h"
#include "frontend/candidates/frame_transition.h"

namespace tolvane {

// The window the motion moves, as the view sees it.
class CandidateMotionPanel {
 public:
  virtual ~CandidateMotionPanel() = default;

  virtual PointRect frame() const = 0;
  virtual double backingScale() const = 0;  // 0 when unknown
  virtual bool isVisible() const = 0;
  // Moves and resizes the window; it is painted at the next displayIfNeeded.
  virtual void setFrame(const PointRect& frame) = 0;
  virtual void displayIfNeeded() = 0;

  // True when the content is a candidate view that draws into whatever frame it is given; any
  // other content is frozen at its size while the window moves.
  virtual bool contentFollowsFrame() const = 0;
  // Freezing: remember the content's size and stop it from being laid out again.
  virtual void freezeContent() = 0;
  // One step: keep a frozen content at its remembered size, or fit it to the frame; redraw it.
  virtual void refreshContent(bool frozen) = 0;
  // Gives the frozen content back its frame size and its own layout behaviour.
  virtual void thawContent() = 0;
};

// A repeating tick every kCandidateMotionInterval, also while a menu is tracking.
// After stop() the tick is never called again.
class CandidateMotionTicker {
 public:
  virtual ~CandidateMotionTicker() = default;
  virtual void start(std::function<void()> tick) = 0;
  virtual void stop() = 0;
};

inline constexpr std::chrono::milliseconds kCandidateMotionInterval{10};

struct CandidateMotionServices {
  std::function<std::uint64_t()> uptimeMs;  // milliseconds of system uptime
  std::function<bool()> reduceMotion;       // the desktop asks for reduced motion; may be empty
  std::unique_ptr<CandidateMotionTicker> ticker;
};

class TLCandidateMotion {
 public:
  // Holds the panel weakly: a panel that is gone cancels the motion at the next step.
  TLCandidateMotion(std::weak_ptr<CandidateMotionPanel> panel, CandidateMotionServices services);
  ~TLCandidateMotion();
  TLCandidateMotion(const TLCandidateMotion&) = delete;
  TLCandidateMotion& operator=(const TLCandidateMotion&) = delete;

  // The panel already has its target frame; slides it there from `from` (points) when enabled.
  // The same target, scale and duration while running keeps the running transition.
  void presentFrom(const PointRect& from, bool enabled, std::uint32_t durationMs);
  // One animation step.
  void sample();
  // Stops the animation and restores the content.
  void cancel();
  // Restores a frozen content so that a new layout can size it.
  void prepareLayout();

  bool isRunning() const { return ticking_; }
  const tsf::FrameTransition& transition() const { return transition_; }

 private:
  void stopTicker();

  std::weak_ptr<CandidateMotionPanel> panel_;
  CandidateMotionServices services_;
  bool contentFrozen_ = false;
  bool ticking_ = false;
  double scale_ = 0;
  PointRect target_;
  tsf::FrameTransition transition_;
};

}  // namespace tolvane
