/*
 * Probes by trying to grab the keyboard over a fresh X connection, letting go at once if that
 * succeeds.
 */
#include "keyboard_grab.h"

#include <X11/Xlib.h>

namespace tolvane::journey {

bool KeyboardHeldByAnotherClient() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr)
    return false;
  const int status = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync,
                                   GrabModeAsync, CurrentTime);
  if (status == GrabSuccess)
    XUngrabKeyboard(display, CurrentTime);
  XCloseDisplay(display);
  // Other refusals, such as GrabFrozen, also give false.
  return status == AlreadyGrabbed;
}

}  // namespace tolvane::journey
