/*
 * Drives an X server through one Xlib connection: it turns key names into fake key presses and
 * reads window titles, positions and the screen size back. Keys pass from a name through the
 * layout to a keycode, then to XTest as a press and a release. The window queries swap Xlib's
 * error handler, which is shared by the whole process, and put the earlier one back before they
 * return.
 */
#include "x_input.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cctype>
#include <stdexcept>
#include <thread>

namespace tolvane::app::testing {

XInput::XInput() : display_(XOpenDisplay(nullptr)) {
  if (display_ == nullptr)
    throw std::runtime_error("no X display");
}

XInput::~XInput() {
  XCloseDisplay(display_);
}

unsigned XInput::keycode(const std::string& name) {
  // A name made only of digits is taken as the keycode itself, so "38" gives 38 whatever the
  // layout.
  if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos)
    return static_cast<unsigned>(std::stoul(name));
  const KeySym symbol = XStringToKeysym(name.c_str());
  const unsigned code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display_, symbol);
  if (code == 0)
    throw std::runtime_error("no key gives " + name + " in this layout");
  return code;
}

void XInput::tap(const std::string& name) {
  const unsigned code = keycode(name);
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  // Flushing only sends the two events; it does not wait until the server has handled them.
  XFlush(display_);
}

void XInput::tap(const std::vector<std::string>& names, std::chrono::microseconds gap) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The pause falls between keys only: three names with a gap of 5 ms sleep twice.
    if (i > 0 && gap.count() > 0)
      std::this_thread::sleep_for(gap);  // the typist's pace, not a wait for a result
    tap(names[i]);
  }
  sync();
}

void XInput::sync() {
  // False keeps events already queued on this connection instead of discarding them.
  XSync(display_, False);
}

void XInput::reloadLayout() {
  // Xlib caches the keyboard mapping per connection, so a fresh one makes keycode() look names up
  // in the current layout.
  XCloseDisplay(display_);
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr)
    throw std::runtime_error("the X display went away");
}

std::optional<std::string> XInput::title(unsigned long window) {
  // A window that goes away between two requests must not end the process.
  const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  std::optional<std::string> result;
  for (const char* property : {"_NET_WM_NAME", "WM_NAME"}) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const int status =
        XGetWindowProperty(display_, window, XInternAtom(display_, property, False), 0, 1 << 16,
                           False, AnyPropertyType, &type, &format, &items, &after, &data);
    // A missing property also returns Success, but with type None, and the loop then tries
    // WM_NAME.
    if (status == Success && data != nullptr && type != None) {
      result = std::string(reinterpret_cast<const char*>(data), items);
      XFree(data);
      break;
    }
    if (data != nullptr)
      XFree(data);
  }
  // Errors still on their way must arrive while the ignoring handler is installed; Xlib's default
  // one exits the process.
  XSync(display_, False);
  XSetErrorHandler(previous);
  return result;
}

std::optional<ScreenBox> XInput::frame(unsigned long window) {
  const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  XWindowAttributes attributes{};
  ScreenBox box;
  Window child = 0;
  // The attributes give a position relative to the parent window, so the window's origin is
  // translated to root coordinates instead.
  const bool known = XGetWindowAttributes(display_, window, &attributes) != 0 &&
                     XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0,
                                           &box.x, &box.y, &child) != 0;
  XSync(display_, False);
  XSetErrorHandler(previous);
  if (!known)
    return std::nullopt;
  box.width = attributes.width;
  box.height = attributes.height;
  return box;
}

ScreenBox XInput::screen() {
  const int number = DefaultScreen(display_);
  return {0, 0, DisplayWidth(display_, number), DisplayHeight(display_, number)};
}

bool XInput::inputMethodServerRunning() {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(display_, DefaultRootWindow(display_),
                     XInternAtom(display_, "XIM_SERVERS", False), 0, 64, False, XA_ATOM, &type,
                     &format, &items, &after, &data);
  if (data != nullptr)
    XFree(data);
  // Without the property on the root window the count stays 0.
  return items > 0;
}

std::vector<std::string> KeysOf(const std::string& text) {
  std::vector<std::string> keys;
  for (const char c : text)
    keys.push_back(c == ' ' ? "space" : std::string(1, c));
  return keys;
}

}  // namespace tolvane::app::testing
