#include "platform/focused_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace tolvane::platform {
namespace {

// The manager's _NET_ACTIVE_WINDOW; 0 for none.
Window activeWindow(Display* display) {
  const Atom property = XInternAtom(display, "_NET_ACTIVE_WINDOW", True);
  if (property == None)
    return 0;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1, False, XA_WINDOW,
                         &type, &format, &count, &after, &data) != Success)
    return 0;
  Window window = 0;
  if (data != nullptr && type == XA_WINDOW && format == 32 && count == 1)
    window = *reinterpret_cast<Window*>(data);
  if (data != nullptr)
    XFree(data);
  return window;
}

}  // namespace

std::optional<ScreenRect> FocusedWindowFrame() {
  GdkDisplay* gdk = gdk_display_get_default();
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
  if (gdk_x11_display_error_trap_pop(gdk) != 0 || !known)
    return std::nullopt;
  return ScreenRect{x, y, attributes.width, attributes.height};
}

}  // namespace tolvane::platform
