/*
 * Keeps the monitors with their full and work areas, re-reading them lazily: GDK signals and an
 * X11 event filter clear a flag through forget(), and the next screens() call queries GDK again.
 * On a display that is not X11 no filter is installed, so each read rebuilds the list. The object
 * hands its own address to GDK, so the destructor has to take back both the signal handlers and
 * the filter.
 */
#include "frontend/panel/candidate_screen_list.h"

#include <X11/Xlib.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

namespace tolvane::frontend {
namespace {

void Forget(GdkScreen*, gpointer self) {
  static_cast<CandidateScreenList*>(self)->forget();
}

GdkFilterReturn WorkAreaFilter(GdkXEvent* native, GdkEvent*, gpointer self) {
  const auto* event = static_cast<const XEvent*>(native);
  if (event->type == PropertyNotify &&
      event->xproperty.atom ==
          gdk_x11_get_xatom_by_name_for_display(gdk_x11_lookup_xdisplay(event->xproperty.display),
                                                "_NET_WORKAREA"))
    static_cast<CandidateScreenList*>(self)->forget();
  // Watching must not consume the event: GDK goes on handling it as usual.
  return GDK_FILTER_CONTINUE;
}

}  // namespace

CandidateScreenList::CandidateScreenList(GdkScreen* screen) : screen_(screen) {
  g_signal_connect(screen_, "monitors-changed", G_CALLBACK(Forget), this);
  g_signal_connect(screen_, "size-changed", G_CALLBACK(Forget), this);
  if (GDK_IS_X11_DISPLAY(gdk_screen_get_display(screen_))) {
    GdkWindow* root = gdk_screen_get_root_window(screen_);
    // Setting events replaces the root window's mask, so the present one is merged in to keep what
    // others selected.
    gdk_window_set_events(
        root, static_cast<GdkEventMask>(gdk_window_get_events(root) | GDK_PROPERTY_CHANGE_MASK));
    gdk_window_add_filter(root, WorkAreaFilter, this);
    watchesWorkArea_ = true;
  }
}

CandidateScreenList::~CandidateScreenList() {
  g_signal_handlers_disconnect_by_data(screen_, this);
  if (watchesWorkArea_)
    gdk_window_remove_filter(gdk_screen_get_root_window(screen_), WorkAreaFilter, this);
}

const std::vector<CandidateScreen>& CandidateScreenList::screens() {
  // Without a report of work-area changes, each read asks the desktop again.
  if (known_ && watchesWorkArea_)
    return screens_;
  // The vector is refilled in place, so references to its elements do not outlive a re-read.
  screens_.clear();
  GdkDisplay* display = gdk_screen_get_display(screen_);
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle geometry{};
    GdkRectangle work{};
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &work);
    // The first value is the monitor's index plus one: the first monitor gets 1, and 0 is not
    // handed out.
    screens_.push_back(
        {static_cast<std::uint64_t>(i + 1),
         PointRect{static_cast<double>(geometry.x), static_cast<double>(geometry.y),
                   static_cast<double>(geometry.width), static_cast<double>(geometry.height)},
         PointRect{static_cast<double>(work.x), static_cast<double>(work.y),
                   static_cast<double>(work.width), static_cast<double>(work.height)},
         static_cast<double>(gdk_monitor_get_scale_factor(monitor))});
  }
  known_ = true;
  return screens_;
}

}  // namespace tolvane::frontend
