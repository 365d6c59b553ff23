/*
 * Finds the moment a window with a given title first shows real content, by listening to X events
 * on a connection of its own. The constructor selects creation events on the root window, and
 * wait() attaches a damage record to each top-level window it sees created. Every damage event is
 * then cleared and its window tested for being viewable, titled right and drawn. The window that
 * passes is kept in window_, which closeWindow() needs to send its request and resets afterwards,
 * so calls alternate: wait, close, wait again.
 */
#include "bench/settings/first_paint_watch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <sys/select.h>

#include <thread>

namespace tolvane::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Windows come and go while they are watched; their errors are no failure of the watch.
int IgnoreErrors(Display*, XErrorEvent*) {
  return 0;
}

std::string Property(Display* display, Window window, const char* name, Atom type) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string text;
  // The length of 1024 counts 32-bit units, so at most 4096 bytes of the value are read. A
  // property the window lacks comes back with format 0 and leaves the text empty.
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, type,
                         &actual, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    // Only in format 8 is an item one byte, so only then is count the length of the text in bytes.
    if (format == 8)
      text.assign(reinterpret_cast<const char*>(data), count);
    XFree(data);
  }
  return text;
}

// Whether the window shows more than one colour: drawn content rather than a background fill.
bool Drawn(Display* display, Window window, int width, int height) {
  // The server refuses the image when the window has gone or is partly off screen. With
  // IgnoreErrors installed that ends in a null image, which counts as not drawn.
  XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
  if (image == nullptr)
    return false;
  const unsigned long first = XGetPixel(image, 0, 0);
  bool varied = false;
  // Looks at every third pixel both ways and stops at the first that differs from the corner: a
  // 300 by 200 window costs at most 100 * 67 = 6700 reads.
  for (int y = 0; y < height && !varied; y += 3)
    for (int x = 0; x < width && !varied; x += 3)
      varied = XGetPixel(image, x, y) != first;
  XDestroyImage(image);
  return varied;
}

}  // namespace

FirstPaintWatch::FirstPaintWatch(std::string title) : title_(std::move(title)) {
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr)
    return;
  // The handler holds for the whole process. Xlib's default one would exit the program on the
  // first request for a window that has just been destroyed.
  XSetErrorHandler(IgnoreErrors);
  int errorBase = 0;
  int eventBase = 0;
  if (!XDamageQueryExtension(display_, &eventBase, &errorBase))
    return;
  // Extension event numbers are assigned by the server, so the type to compare with is known only
  // at run time. Until this line damageEvent_ stays -1 and ready() is false.
  damageEvent_ = eventBase + XDamageNotify;
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
  // Waits until the server has handled the selection, so that a window created after the
  // constructor returns is not missed.
  XSync(display_, False);
}

FirstPaintWatch::~FirstPaintWatch() {
  if (display_ != nullptr)
    XCloseDisplay(display_);
}

void FirstPaintWatch::track(unsigned long window) {
  XDamageCreate(display_, window, XDamageReportNonEmpty);
}

bool FirstPaintWatch::painted(unsigned long window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display_, window, &attributes) || attributes.map_state != IsViewable)
    return false;
  const std::string name =
      Property(display_, window, "_NET_WM_NAME", XInternAtom(display_, "UTF8_STRING", False));
  if (name.find(title_) == std::string::npos)
    return false;
  return Drawn(display_, window, attributes.width, attributes.height);
}

std::optional<Clock::time_point> FirstPaintWatch::wait(std::chrono::milliseconds limit) {
  if (!ready())
    return std::nullopt;
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      // Taken before painted(), whose round trips and image copy would otherwise count as part of
      // the paint time.
      const auto seen = Clock::now();
      if (event.type == CreateNotify && event.xcreatewindow.parent == DefaultRootWindow(display_)) {
        track(event.xcreatewindow.window);
      } else if (event.type == damageEvent_) {
        const auto* damage = reinterpret_cast<XDamageNotifyEvent*>(&event);
        // The record reports only the change from empty to non-empty, so it must be emptied to
        // report again. Doing it before the check means that drawing during the check raises a new
        // event.
        XDamageSubtract(display_, damage->damage, None, None);
        if (painted(damage->drawable)) {
          window_ = damage->drawable;
          return seen;
        }
      }
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(ConnectionNumber(display_), &readable);
    // Sleeps until the server sends something, but at most 2 ms, so the deadline is checked again
    // soon. It is set anew each round because select may change it on Linux.
    timeval step{0, 2000};
    select(ConnectionNumber(display_) + 1, &readable, nullptr, nullptr, &step);
  }
  return std::nullopt;
}

void FirstPaintWatch::closeWindow() {
  if (!ready() || window_ == 0)
    return;
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = window_;
  close.xclient.message_type = XInternAtom(display_, "_NET_CLOSE_WINDOW", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = CurrentTime;
  close.xclient.data.l[1] = 2;  // as a pager or task bar asks
  // Sent to the root window with both substructure masks, which is how the window manager receives
  // such requests.
  XSendEvent(display_, DefaultRootWindow(display_), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &close);
  XFlush(display_);
  const auto end = Clock::now() + std::chrono::seconds(5);
  XWindowAttributes attributes{};
  while (Clock::now() < end && XGetWindowAttributes(display_, window_, &attributes) &&
         attributes.map_state == IsViewable)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Damage of the closing belongs to no opening.
  XSync(display_, False);
  // New windows must be tracked here too, since their creation events are consumed and the next
  // wait() will not see them. Records are emptied so that they can report the next opening.
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == CreateNotify && event.xcreatewindow.parent == DefaultRootWindow(display_))
      track(event.xcreatewindow.window);
    else if (event.type == damageEvent_)
      XDamageSubtract(display_, reinterpret_cast<XDamageNotifyEvent*>(&event)->damage, None, None);
  }
  window_ = 0;
}

}  // namespace tolvane::bench
