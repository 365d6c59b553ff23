/*
 * Shows a short message in a small GTK pop-up and takes it down after a delay. showMessage finds
 * the work area, makes the window on first use, lets it measure and place the text, and starts a
 * one-shot timer that ends in hideIfLatest. The window's frame is set by show and cleared by hide,
 * so its presence also tells whether the notice is visible.
 */
#include "frontend/notice/input_notice.h"

#include <gtkmm.h>

#include "platform/dispatch.h"
#include "platform/timer.h"

namespace tolvane::frontend {
namespace {

constexpr char kNoticeMainThread[] = "The input notice belongs to the main thread";

// The work area of the primary monitor (or the first one), in GTK's logical pixels.
std::optional<platform::ScreenRect> mainWorkArea() {
  if (!gdk_display_get_default())
    return std::nullopt;
  // The C++ wrappers need their types registered before the first wrapped object.
  Gtk::Main::init_gtkmm_internals();
  auto display = Gdk::Display::get_default();
  if (!display)
    return std::nullopt;
  auto monitor = display->get_primary_monitor();
  if (!monitor && display->get_n_monitors() > 0)
    monitor = display->get_monitor(0);
  if (!monitor)
    return std::nullopt;
  Gdk::Rectangle area;
  monitor->get_workarea(area);
  return platform::ScreenRect{area.get_x(), area.get_y(), area.get_width(), area.get_height()};
}

}  // namespace

// A 200 × 20 text on a 1920 × 1040 work area at 0, 0 gives a frame of 224 × 36 at x = 960 - 112 =
// 848 and y = 1040 - 56 - 36 = 948.
platform::ScreenRect TLInputNoticeFrame(const platform::ScreenRect& workArea, int textWidth,
                                        int textHeight) {
  platform::ScreenRect frame;
  frame.width = textWidth + 2 * kInputNoticeHorizontalMargin;
  frame.height = textHeight + 2 * kInputNoticeVerticalMargin;
  frame.x = workArea.x + workArea.width / 2 - frame.width / 2;
  frame.y = workArea.y + workArea.height - kInputNoticeBottomDistance - frame.height;
  return frame;
}

// A pop-up window: the window manager never gives it the focus, and an empty input shape lets
// every click through to the window below.
struct TLInputNotice::Window {
  Gtk::Window window{Gtk::WINDOW_POPUP};
  Gtk::Label label;
  std::optional<platform::ScreenRect> frame;

  Window() {
    window.set_accept_focus(false);
    window.set_focus_on_map(false);
    window.set_type_hint(Gdk::WINDOW_TYPE_HINT_NOTIFICATION);
    window.set_keep_above(true);
    window.set_decorated(false);
    window.set_resizable(false);
    // These margins must match the ones TLInputNoticeFrame adds around the text, or the label no
    // longer fits the frame.
    label.set_margin_start(kInputNoticeHorizontalMargin);
    label.set_margin_end(kInputNoticeHorizontalMargin);
    label.set_margin_top(kInputNoticeVerticalMargin);
    label.set_margin_bottom(kInputNoticeVerticalMargin);
    window.add(label);
    // The Gdk window exists only once the widget is realized, so the input shape has to wait for
    // this signal. The handler captures this, so the object must stay at its address.
    window.signal_realize().connect(
        [this] { window.get_window()->input_shape_combine_region(Cairo::Region::create(), 0, 0); });
  }

  void show(const std::string& text, const platform::ScreenRect& workArea) {
    label.set_text(text);
    label.show();
    int width = 0;
    int height = 0;
    label.get_layout()->get_pixel_size(width, height);
    frame = TLInputNoticeFrame(workArea, width, height);
    window.resize(frame->width, frame->height);
    window.move(frame->x, frame->y);
    window.show();
    window.queue_draw();
  }

  void hide() {
    window.hide();
    frame.reset();
  }
};

TLInputNotice::TLInputNotice(std::chrono::milliseconds duration) : duration_(duration) {}

TLInputNotice::~TLInputNotice() {
  if (notice_)
    notice_->hide();
}

void TLInputNotice::showMessage(const std::string& text) {
  platform::AssertMainThread(kNoticeMainThread);
  // Looked up for each message, so a changed monitor layout is followed. Without a work area the
  // call ends here, and an earlier notice keeps its text and timer.
  const auto workArea = mainWorkArea();
  if (!workArea)
    return;
  if (!notice_)
    notice_ = std::make_unique<Window>();
  notice_->show(text, *workArea);
  const std::uint64_t sequence = ++noticeSequence_;
  // Replacing the timer drops the older hide; the sequence check guards a hide already due.
  hideTimer_ = platform::Timer::OneShot(duration_, [this, sequence] { hideIfLatest(sequence); });
}

// After two quick messages the count is 2, so a late hide carrying 1 does nothing and the second
// message stays for its full time.
void TLInputNotice::hideIfLatest(std::uint64_t sequence) {
  if (notice_ && sequence == noticeSequence_)
    notice_->hide();
}

bool TLInputNotice::visible() const {
  return notice_ && notice_->frame.has_value();
}

std::string TLInputNotice::visibleText() const {
  return visible() ? std::string(notice_->label.get_text()) : std::string();
}

std::optional<platform::ScreenRect> TLInputNotice::frame() const {
  return notice_ ? notice_->frame : std::nullopt;
}

}  // namespace tolvane::frontend
