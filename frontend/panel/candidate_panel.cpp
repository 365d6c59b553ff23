#include "frontend/panel/candidate_panel.h"

#include <gtkmm.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "frontend/candidates/candidate_viewport.h"
#include "frontend/panel/candidate_area_accessible.h"
#include "frontend/panel/candidate_screen_list.h"
#include "frontend/panel/candidate_skin_view.h"
#include "platform/key_event.h"
#include "platform/text/utf8.h"

namespace tolvane::frontend {
namespace {

std::uint32_t ModifiersOf(guint state) {
  std::uint32_t modifiers = 0;
  if ((state & GDK_SHIFT_MASK) != 0)
    modifiers |= platform::kModifierShift;
  if ((state & GDK_CONTROL_MASK) != 0)
    modifiers |= platform::kModifierControl;
  if ((state & GDK_MOD1_MASK) != 0)
    modifiers |= platform::kModifierOption;
  if ((state & (GDK_SUPER_MASK | GDK_META_MASK)) != 0)
    modifiers |= platform::kModifierCommand;
  return modifiers;
}

// The window's size in whole points for a frame; never empty.
std::pair<int, int> WindowSize(const PointRect& frame) {
  return {std::max(1, static_cast<int>(std::lround(frame.width))),
          std::max(1, static_cast<int>(std::lround(frame.height)))};
}

// The frame as the desktop places the window: whole points.
GdkRectangle DesktopGeometry(const PointRect& frame) {
  const auto [width, height] = WindowSize(frame);
  return {static_cast<int>(std::lround(frame.x)), static_cast<int>(std::lround(frame.y)), width,
          height};
}

// What GDK takes the native window's geometry to be.
GdkRectangle KnownGeometry(GdkWindow* native) {
  GdkRectangle known{};
  gdk_window_get_position(native, &known.x, &known.y);
  known.width = gdk_window_get_width(native);
  known.height = gdk_window_get_height(native);
  return known;
}

CandidatePointerEvent PointerEventOf(const GdkEventButton& event) {
  return {event.x_root, event.y_root, event.button, ModifiersOf(event.state), event.time};
}

// Scrolling up or to the left is positive; a notch of the wheel is 1.
CandidateScrollEvent ScrollEventOf(GdkEventScroll* event) {
  CandidateScrollEvent scroll;
  scroll.timestamp = event->time / 1000.0;
  scroll.modifiers = ModifiersOf(event->state);
  switch (event->direction) {
    case GDK_SCROLL_UP:
      scroll.deltaY = 1;
      break;
    case GDK_SCROLL_DOWN:
      scroll.deltaY = -1;
      break;
    case GDK_SCROLL_LEFT:
      scroll.deltaX = 1;
      break;
    case GDK_SCROLL_RIGHT:
      scroll.deltaX = -1;
      break;
    case GDK_SCROLL_SMOOTH: {
      // Touchpads report points; a wheel through the smooth road reports whole notches.
      GdkDevice* device = gdk_event_get_source_device(reinterpret_cast<GdkEvent*>(event));
      const bool touchpad =
          device != nullptr && gdk_device_get_source(device) == GDK_SOURCE_TOUCHPAD;
      const double factor = touchpad ? 10 : 1;
      scroll.precise = touchpad;
      scroll.deltaX = -event->delta_x * factor;
      scroll.deltaY = -event->delta_y * factor;
      scroll.momentum = gdk_event_is_scroll_stop_event(reinterpret_cast<GdkEvent*>(event));
      break;
    }
  }
  return scroll;
}

bool Contains(const PointRect& rect, double x, double y) {
  return x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
}

}  // namespace

struct TolvaneCandidatePanel::Widgets {
  explicit Widgets(std::function<CandidateContentView*()> content)
      : area(*Gtk::manage(Glib::wrap(GTK_DRAWING_AREA(TLNewCandidateArea(std::move(content)))))) {}
  Gtk::Window window{Gtk::WINDOW_POPUP};
  Gtk::DrawingArea& area;  // owned by the window once added
  bool translucent = false;
  PointSize frozenSize;
  CandidateScreenList screens{window.get_screen()->gobj()};
};

namespace {

// The program may have opened GTK through its C interface; the C++ wrappers need their own
// set-up once (repeating it is harmless).
std::unique_ptr<TolvaneCandidatePanel::Widgets> MakeWidgets(
    std::function<CandidateContentView*()> content) {
  Gtk::Main::init_gtkmm_internals();
  return std::make_unique<TolvaneCandidatePanel::Widgets>(std::move(content));
}

}  // namespace

TolvaneCandidatePanel::TolvaneCandidatePanel()
    : widgets_(MakeWidgets([this] { return content_; })) {
  Gtk::Window& window = widgets_->window;
  window.set_type_hint(Gdk::WINDOW_TYPE_HINT_POPUP_MENU);
  window.set_accept_focus(false);
  window.set_focus_on_map(false);
  window.set_keep_above(true);
  window.set_skip_taskbar_hint(true);
  window.set_skip_pager_hint(true);
  window.set_decorated(false);
  window.set_resizable(false);
  window.set_app_paintable(true);
  window.set_title("Tolvane candidates");
  Glib::RefPtr<Gdk::Screen> screen = window.get_screen();
  widgets_->translucent = screen->is_composited() && screen->get_rgba_visual();
  if (widgets_->translucent) {
    gtk_widget_set_visual(GTK_WIDGET(window.gobj()), screen->get_rgba_visual()->gobj());
  }
  connectArea();
  window.add(widgets_->area);
  widgets_->area.show();
  // Before GTK's own check (hence `false`), so that every layout of the window, from the frame
  // clock or from displayIfNeeded, places it from the frame. GTK goes by what the server last
  // reported, and on a busy machine the reports of earlier geometries arrive after the window
  // has a newer one: GTK would allocate at the old size and hold the next resize and paint back.
  window.signal_check_resize().connect([this] { place(); }, false);
}

// The drawing area paints the content and routes clicks, the wheel and tooltips.
void TolvaneCandidatePanel::connectArea() {
  Gtk::DrawingArea& area = widgets_->area;
  area.set_can_focus(false);
  area.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::SCROLL_MASK |
                  Gdk::SMOOTH_SCROLL_MASK);
  area.set_has_tooltip(true);
  area.signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>& cr) { return draw(cr->cobj()); });
  area.signal_button_press_event().connect([this](GdkEventButton* event) {
    if (event->type != GDK_BUTTON_PRESS) {
      return true;  // double and triple clicks are only more presses
    }
    return buttonPressed(PointerEventOf(*event), event->x, event->y);
  });
  area.signal_button_release_event().connect(
      [this](GdkEventButton* event) { return buttonReleased(PointerEventOf(*event)); });
  area.signal_scroll_event().connect(
      [this](GdkEventScroll* event) { return scrolledBy(ScrollEventOf(event)); });
  area.signal_query_tooltip().connect(
      [this](int x, int y, bool, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
        const std::u16string text = toolTipAt(x, y);
        if (text.empty()) {
          return false;
        }
        tooltip->set_text(platform::Utf8String(text));
        return true;
      });
}

TolvaneCandidatePanel::~TolvaneCandidatePanel() {
  if (paintSource_ != 0) {
    g_source_remove(paintSource_);
  }
}

void* TolvaneCandidatePanel::nativeWindow() const {
  return widgets_->window.gobj();
}

PointRect TolvaneCandidatePanel::frame() const {
  return frame_;
}

double TolvaneCandidatePanel::backingScale() const {
  return widgets_->window.get_scale_factor();
}

bool TolvaneCandidatePanel::isVisible() const {
  return visible_;
}

void TolvaneCandidatePanel::applyFrame() {
  Gtk::Window& window = widgets_->window;
  const auto [width, height] = WindowSize(frame_);
  // GTK's own request stays the frame's, so that its layout never asks for another size. The
  // position goes to GTK only while the window is hidden: on screen GTK would send it at once,
  // at the old size, as a request of its own; place() sends both in one.
  window.set_size_request(width, height);
  window.resize(width, height);
  if (!window.get_mapped()) {
    const GdkRectangle geometry = DesktopGeometry(frame_);
    window.move(geometry.x, geometry.y);
  }
  // The shape waits for the next layout: a key moves and resizes the window more than once, and
  // the animation every frame, while only the shape the window is painted with counts.
  shapeStale_ = true;
  widgets_->area.queue_draw();
}

void TolvaneCandidatePanel::applyShape() {
  if (!shapeStale_ || widgets_->translucent || content_ == nullptr) {
    return;
  }
  shapeStale_ = false;
  // Without compositing the window is cut to the panel's outline instead of drawn clear.
  const auto [width, height] = WindowSize(frame_);
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A1, width, height);
  cairo_t* cr = cairo_create(mask);
  content_->outline(cr, width, height);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_region_t* region = gdk_cairo_region_create_from_surface(mask);
  gtk_widget_shape_combine_region(GTK_WIDGET(widgets_->window.gobj()), region);
  cairo_region_destroy(region);
  cairo_surface_destroy(mask);
}

void TolvaneCandidatePanel::place() {
  applyShape();
  auto* window = GTK_WIDGET(widgets_->window.gobj());
  GdkWindow* native = gtk_widget_get_window(window);
  if (native == nullptr) {
    return;
  }
  const GdkRectangle target = DesktopGeometry(frame_);
  // GDK records the geometry of every report, a late one included; that one is put right here.
  const GdkRectangle known = KnownGeometry(native);
  if (!gdk_rectangle_equal(&known, &target)) {
    gdk_window_move_resize(native, target.x, target.y, target.width, target.height);
  }
  // Allocated at once, as GTK does for a pop-up it resizes, so that a paint never finds the
  // window at another size than the server's, nor unallocated: GTK holds a changed content's
  // allocation back while it waits for the server to report a geometry it asked for, and a
  // paint meanwhile draws nothing. An allocation that is current is left as it is.
  GtkAllocation allocation{};
  gtk_widget_get_allocation(window, &allocation);
  const bool resized = allocation.width != target.width || allocation.height != target.height;
  gtk_widget_get_preferred_size(window, nullptr, nullptr);
  GtkAllocation wanted{0, 0, target.width, target.height};
  gtk_widget_size_allocate(window, &wanted);
  if (resized) {
    gtk_widget_queue_draw(window);
  }
}

void TolvaneCandidatePanel::setFrame(const PointRect& frame) {
  frame_ = frame;
  applyFrame();
}

void TolvaneCandidatePanel::displayIfNeeded() {
  auto* window = GTK_WIDGET(widgets_->window.gobj());
  GdkWindow* native = gtk_widget_get_window(window);
  if (!visible_ || native == nullptr || !gtk_widget_get_mapped(window)) {
    return;
  }
  // The check places the window (one request for position and size) and allocates it, so the
  // paint below already has the final size. The paint takes the window's invalid area, so the
  // frame clock then finds nothing left to draw; it does not wait for the server to report the
  // new geometry, as a pop-up has it as soon as the server reads the request. Double buffered:
  // the change appears whole.
  gtk_container_check_resize(GTK_CONTAINER(window));
  cairo_region_t* invalid = gdk_window_get_update_area(native);
  if (invalid == nullptr) {
    return;
  }
  GdkDrawingContext* context = gdk_window_begin_draw_frame(native, invalid);
  gtk_widget_draw(window, gdk_drawing_context_get_cairo_context(context));
  gdk_window_end_draw_frame(native, context);
  cairo_region_destroy(invalid);
  gdk_display_flush(gdk_window_get_display(native));
}

void TolvaneCandidatePanel::displaySoon() {
  if (paintSource_ != 0) {
    return;
  }
  // Above the priority of GTK's resizing and redrawing, below every input source.
  paintSource_ = g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      [](gpointer data) -> gboolean {
        auto* panel = static_cast<TolvaneCandidatePanel*>(data);
        panel->paintSource_ = 0;
        if (auto layout = std::exchange(panel->layoutBeforeDisplay_, nullptr))
          layout();
        panel->displayIfNeeded();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

void TolvaneCandidatePanel::layoutBeforeDisplay(std::function<void()> layout) {
  layoutBeforeDisplay_ = std::move(layout);
  if (layoutBeforeDisplay_)
    displaySoon();
}

void TolvaneCandidatePanel::setNeedsDisplay() {
  widgets_->area.queue_draw();
}

bool TolvaneCandidatePanel::contentFollowsFrame() const {
  return dynamic_cast<CandidateSkinView*>(content_) == nullptr;
}

void TolvaneCandidatePanel::freezeContent() {
  frozen_ = true;
  widgets_->frozenSize = contentSize_;
}

void TolvaneCandidatePanel::refreshContent(bool frozen) {
  frozen_ = frozen;
  widgets_->area.queue_draw();
}

void TolvaneCandidatePanel::thawContent() {
  frozen_ = false;
  widgets_->area.queue_draw();
}

void TolvaneCandidatePanel::setContentView(CandidateContentView* view) {
  content_ = view;
  shapeStale_ = true;
  widgets_->area.queue_draw();
}

void TolvaneCandidatePanel::setCandidateButtons(std::vector<TolvaneCandidateButton> buttons) {
  buttons_ = std::move(buttons);
}

void TolvaneCandidatePanel::setContentSize(const PointSize& size) {
  contentSize_ = size;
  scrolled_ = false;
  scroll_ = 0;
  frame_ = {frame_.x, frame_.y, size.width, size.height};
  applyFrame();
}

void TolvaneCandidatePanel::setFrameOrigin(const PointLocation& origin) {
  frame_.x = origin.x;
  frame_.y = origin.y;
  applyFrame();
}

void TolvaneCandidatePanel::orderFront() {
  Gtk::Window& window = widgets_->window;
  if (!visible_) {
    window.show();
    visible_ = true;
  }
  if (window.get_window()) {
    window.get_window()->raise();
  }
}

void TolvaneCandidatePanel::orderOut() {
  if (visible_) {
    widgets_->window.hide();
    visible_ = false;
  }
}

void TolvaneCandidatePanel::constrainViewport(const PointRect& visibleFrame, double scrollOffset) {
  const double limit = candidateViewportLimit(visibleFrame.height);
  if (contentSize_.height <= limit) {
    return;
  }
  frame_ = {frame_.x, frame_.y, contentSize_.width, limit};
  scrolled_ = true;
  scroll_ = restoredScrollOffset(scrollOffset, contentSize_.height, limit);
  applyFrame();
}

void TolvaneCandidatePanel::unwrapViewport() {
  if (!scrolled_) {
    return;
  }
  scrolled_ = false;
  scroll_ = 0;
  frame_ = {frame_.x, frame_.y, contentSize_.width, contentSize_.height};
  applyFrame();
}

void TolvaneCandidatePanel::scrollRectToVisible(const PointRect& rect) {
  if (!scrolled_ || rect.width <= 0 || rect.height <= 0) {
    return;
  }
  const double clip = frame_.height;
  if (rect.y < scroll_) {
    scroll_ = rect.y;
  } else if (rect.y + rect.height > scroll_ + clip) {
    scroll_ = rect.y + rect.height - clip;
  }
  scroll_ = restoredScrollOffset(scroll_, contentSize_.height, clip);
  widgets_->area.queue_draw();
}

std::vector<CandidateScreen> TolvaneCandidatePanel::screens() const {
  return widgets_->screens.screens();
}

bool TolvaneCandidatePanel::draw(cairo_t* cr) {
  ++paints_;
  const auto [width, height] = WindowSize(frame_);
  if (widgets_->area.get_allocated_width() != width ||
      widgets_->area.get_allocated_height() != height) {
    ++mismatchedPaints_;
  }
  const bool translucent = widgets_->translucent;
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  if (content_ == nullptr) {
    return true;
  }
  const double contentWidth = frozen_ ? widgets_->frozenSize.width : frame_.width;
  double contentHeight = frozen_ ? widgets_->frozenSize.height : frame_.height;
  cairo_save(cr);
  if (scrolled_) {
    cairo_translate(cr, 0, -scroll_);
    contentHeight = contentSize_.height;
  }
  content_->draw(cr, contentWidth, contentHeight, translucent);
  cairo_restore(cr);
  return true;
}

bool TolvaneCandidatePanel::buttonPressed(const CandidatePointerEvent& event, double x, double y) {
  const bool control = (event.modifiers & platform::kModifierControl) != 0;
  if (event.button == 3 || (event.button == 1 && control)) {
    return contextHandler && contextHandler(event);
  }
  if (event.button != 1) {
    return false;
  }
  const double contentY = y + scrollOffset();
  for (const TolvaneCandidateButton& button : buttons_) {
    if (Contains(button.frame, x, contentY)) {
      if (candidateHandler) {
        candidateHandler(button);
      }
      return true;
    }
  }
  return content_ != nullptr && content_->pressed(x, contentY);
}

std::u16string TolvaneCandidatePanel::toolTipAt(double x, double y) const {
  const double contentY = y + scrollOffset();
  for (const TolvaneCandidateButton& button : buttons_) {
    if (Contains(button.frame, x, contentY) && !button.toolTip.empty()) {
      return button.toolTip;
    }
  }
  return content_ != nullptr ? content_->toolTipAt(x, contentY) : std::u16string();
}

bool TolvaneCandidatePanel::buttonReleased(const CandidatePointerEvent& event) {
  if (event.button == 2 && visible_) {
    return cycleHandler && cycleHandler(event);
  }
  return false;
}

bool TolvaneCandidatePanel::scrolledBy(const CandidateScrollEvent& event) {
  if (wheelHandler && wheelHandler(event)) {
    return true;
  }
  if (scrolled_ && event.precise) {
    scroll_ = restoredScrollOffset(scroll_ - event.deltaY, contentSize_.height, frame_.height);
    widgets_->area.queue_draw();
    return true;
  }
  return false;
}

}  // namespace tolvane::frontend
