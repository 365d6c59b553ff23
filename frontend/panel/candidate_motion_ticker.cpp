/*
 * Bundles a clock, a reduce-motion check and a timer-driven ticker for the candidate motion. The
 * clock and the setting are read at each call, so a change of the desktop's setting counts without
 * a new bundle.
 */
#include "frontend/panel/candidate_motion_ticker.h"

#include <gtk/gtk.h>

#include <chrono>

namespace tolvane::frontend {

void CandidateMotionTimerTicker::start(std::function<void()> tick) {
  timer_ = platform::Timer::Repeating(kCandidateMotionInterval, std::move(tick));
}

void CandidateMotionTimerTicker::stop() {
  timer_.Cancel();
}

CandidateMotionServices DesktopCandidateMotionServices() {
  CandidateMotionServices services;
  services.uptimeMs = [] {
    // A steady clock does not jump when the system time is set; its starting point is arbitrary,
    // so only differences between readings mean anything.
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
  };
  services.reduceMotion = [] {
    GtkSettings* settings = gtk_settings_get_default();
    if (settings == nullptr) {
      return false;
    }
    // Must be a gboolean, not a bool: g_object_get writes a whole int through the pointer.
    gboolean animations = TRUE;
    g_object_get(settings, "gtk-enable-animations", &animations, nullptr);
    return animations == FALSE;
  };
  services.ticker = std::make_unique<CandidateMotionTimerTicker>();
  return services;
}

}  // namespace tolvane::frontend
