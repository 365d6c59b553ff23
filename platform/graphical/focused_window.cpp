/*
 * Asks the X server for the window manager's active window, then for its geometry and process.
 * FocusedWindowDetails() does the work and FocusedWindowFrame() keeps only the frame. Each call
 * queries anew, and a missing answer on the way gives nullopt, except that a missing process
 * leaves only that member empty.
 */
#include "platform/focused_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace tolvane::platform {
namespace {

// One 32-bit value of `window`'s property `name` of `kind`; nullopt without one.
std::optional<unsigned long> longProperty(Display* display, Window window, const char* name,
                                          Atom kind) {
  // True means the atom is not created: if no client has made the name yet, no window can carry
  // the property.
  const Atom property = XInternAtom(display, name, True);
  if (property == None)
    return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, 1, False, kind, &type, &format, &count,
                         &after, &data) != Success)
    return std::nullopt;
  // Xlib hands out format 32 items as longs, even where a long has 64 bits, hence the read through
  // unsigned long.
  std::optional<unsigned long> value;
  if (data != nullptr && type == kind && format == 32 && count == 1)
    value = *reinterpret_cast<unsigned long*>(data);
  if (data != nullptr)
    XFree(data);
  return value;
}

// The manager's _NET_ACTIVE_WINDOW; 0 for none.
Window activeWindow(Display* display) {
  return longProperty(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW)
      .value_or(0);
}

}  // namespace

std::optional<ScreenRect> FocusedWindowFrame() {
  const std::optional<FocusedWindow> focused = FocusedWindowDetails();
  if (!focused)
    return std::nullopt;
  return focused->window.frame;
}

// The frame's origin is the window's corner translated to the root window. Subtracting its place
// within the parent gives the parent's corner: a window at x 105 on the desktop and 5 within its
// parent gives 105 - 5 = 100.
std::optional<FocusedWindow> FocusedWindowDetails() {
  GdkDisplay* gdk = gdk_display_get_default();
  // On another GDK backend, such as Wayland, there is no X display to ask.
  if (gdk == nullptr || !GDK_IS_X11_DISPLAY(gdk))
    return std::nullopt;
  Display* display = GDK_DISPLAY_XDISPLAY(gdk);
  const Window window = activeWindow(display);
  if (window == 0)
    return std::nullopt;
  // The window may close between the two questions.
  gdk_x11_display_error_trap_push(gdk);
  XWindowAttributes attributes{};
  int x = 0;
  int y = 0;
  Window child = 0;
  const bool known =
      XGetWindowAttributes(display, window, &attributes) != 0 &&
      XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) != 0;
  const std::optional<unsigned long> process =
      known ? longProperty(display, window, "_NET_WM_PID", XA_CARDINAL) : std::nullopt;
  // The pop comes first in the condition so that the trap is removed on each path; it also reports
  // errors of the requests made since the push.
  if (gdk_x11_display_error_trap_pop(gdk) != 0 || !known)
    return std::nullopt;
  // The window's place is counted within its parent, the manager's frame.
  FocusedWindow focused{
      {{x, y, attributes.width, attributes.height}, x - attributes.x, y - attributes.y},
      std::nullopt};
  if (process && *process > 0)
    focused.process = static_cast<pid_t>(*process);
  return focused;
}

}  // namespace tolvane::platform
