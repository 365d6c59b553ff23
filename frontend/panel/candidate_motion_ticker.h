#pragma once

// The candidate motion's services on the desktop: a 10 ms tick on the main loop (it keeps
// running while a menu is open, as menus share the loop), the monotonic clock, and the
// desktop's animation setting as the reduce-motion switch.

#include "frontend/candidates/candidate_motion.h"
#include "platform/timer.h"

namespace tolvane::frontend {

class CandidateMotionTimerTicker : public CandidateMotionTicker {
 public:
  void start(std::function<void()> tick) override;
  void stop() override;

 private:
  platform::Timer timer_;
};

// Reduce motion follows "gtk-enable-animations" when a display is open.
CandidateMotionServices DesktopCandidateMotionServices();

}  // namespace tolvane::frontend
