/*
 * Opens an X connection of its own and grabs the keyboard through it, so the server sees another
 * client as the holder until release() or destruction.
 */
#include "other_client_grab.h"

#include <X11/Xlib.h>

namespace tolvane::frontend::testing {

OtherClientGrab::OtherClientGrab() : display_(XOpenDisplay(nullptr)) {
  if (display_ == nullptr)
    return;
  held_ = XGrabKeyboard(display_, DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync,
                        CurrentTime) == GrabSuccess;
  XSync(display_, False);
}

OtherClientGrab::~OtherClientGrab() {
  release();
  if (display_ != nullptr)
    XCloseDisplay(display_);
}

void OtherClientGrab::release() {
  if (!held_)
    return;
  XUngrabKeyboard(display_, CurrentTime);
  // Xlib buffers requests; without the round trip the ungrab could still be unsent when this
  // returns.
  XSync(display_, False);
  held_ = false;
}

}  // namespace tolvane::frontend::testing
