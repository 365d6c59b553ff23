#include "frontend/menus/gtk_menu_view.h"

#include <gtkmm.h>

#include <chrono>
#include <map>
#include <utility>

#include "frontend/menus/menu_actions.h"
#include "platform/dispatch.h"
#include "platform/timer.h"

namespace tolvane::frontend {
namespace {

// The pop-up menus open now, by the model menu they show.
std::map<const Menu*, Gtk::Menu*>& openMenus() {
  static std::map<const Menu*, Gtk::Menu*> menus;
  return menus;
}

SampleRect sampleRect(const Gdk::Rectangle& r) {
  return {static_cast<double>(r.get_x()), static_cast<double>(r.get_y()),
          static_cast<double>(r.get_width()), static_cast<double>(r.get_height())};
}

Gtk::MenuItem* makeItem(const MenuPointer& menu, const MenuItem& item);

// A pop-up menu for `menu` that reports open, close and highlight to the menu's delegate; a
// submenu belongs to its item, the top menu to the caller.
Gtk::Menu* makeMenu(const MenuPointer& menu, bool managed) {
  Gtk::Menu* view = managed ? Gtk::make_managed<Gtk::Menu>() : new Gtk::Menu();
  std::weak_ptr<Menu> weak = menu;
  view->signal_show().connect([weak, view] {
    if (const MenuPointer model = weak.lock()) {
      openMenus()[model.get()] = view;
      if (model->delegate)
        model->delegate->menuWillOpen(*model);
    }
  });
  view->signal_hide().connect([weak] {
    if (const MenuPointer model = weak.lock()) {
      openMenus().erase(model.get());
      if (model->delegate)
        model->delegate->menuDidClose(*model);
    }
  });
  for (const MenuItem& item : menu->items)
    view->append(*makeItem(menu, item));
  return view;
}

Gtk::MenuItem* makeItem(const MenuPointer& menu, const MenuItem& item) {
  if (item.separator)
    return Gtk::make_managed<Gtk::SeparatorMenuItem>();
  Gtk::MenuItem* view = nullptr;
  if (item.on) {
    auto* check = Gtk::make_managed<Gtk::CheckMenuItem>(item.title);
    check->set_draw_as_radio(true);
    check->set_active(true);
    view = check;
  } else {
    view = Gtk::make_managed<Gtk::MenuItem>(item.title);
  }
  view->set_sensitive(item.enabled);
  if (!item.toolTip.empty())
    view->set_tooltip_text(item.toolTip);
  if (item.submenu)
    view->set_submenu(*makeMenu(item.submenu, true));
  const MenuItem* model = &item;
  view->signal_select().connect([menu, model] {
    if (menu->delegate)
      menu->delegate->willHighlightItem(*menu, model);
  });
  // GTK deselects before it selects the next item; only a menu left with no highlight at all
  // tells its delegate so, and a preview shown meanwhile stays up while the pointer moves on.
  view->signal_deselect().connect([menu] {
    platform::AsyncMain([menu] {
      const auto open = openMenus().find(menu.get());
      if (open != openMenus().end() && menu->delegate && !open->second->get_selected_item())
        menu->delegate->willHighlightItem(*menu, nullptr);
    });
  });
  if (!item.submenu && item.action != MenuAction::kNone) {
    view->signal_activate().connect([menu, model] {
      // The menu closes first; the item is performed from the main queue, outside GTK's signal.
      platform::AsyncMain([menu, model] { TLPerformMenuItem(*model); });
    });
  }
  return view;
}

// Keeps a shown menu and its anchor window alive until the menu has closed.
struct PopUp {
  MenuPointer model;
  std::unique_ptr<Gtk::Window> anchor;
  std::unique_ptr<Gtk::Menu> view;
  platform::Timer retry;
  int attemptsLeft = 0;
};

// GTK drops a pop-up menu that cannot grab the keyboard and pointer, without a signal. Another
// client may hold them a moment longer (the panel whose item asked for this menu): the menu
// tries again for a while, and then ends as closed.
constexpr std::chrono::milliseconds kGrabRetryInterval{50};
constexpr int kGrabRetries = 40;

std::map<PopUp*, std::shared_ptr<PopUp>>& shownPopUps() {
  static std::map<PopUp*, std::shared_ptr<PopUp>> popUps;
  return popUps;
}

// Ends a pop-up after its menu deactivated: an item chosen in it was queued on the main queue
// before the second of these blocks, so `closed` runs after the item was performed.
void finishPopUp(PopUp* popUp, std::function<void()> closed) {
  platform::AsyncMain([popUp, closed = std::move(closed)]() mutable {
    platform::AsyncMain([popUp, closed = std::move(closed)] {
      const auto shown = shownPopUps().find(popUp);
      if (shown == shownPopUps().end())
        return;
      const std::shared_ptr<PopUp> owned = shown->second;
      shownPopUps().erase(shown);
      owned->view->detach();
      owned->anchor->hide();
      if (closed)
        closed();
    });
  });
}

// Pops the menu up at its anchor; false when GTK gave it up, for want of a grab.
bool popUpAtAnchor(PopUp& popUp, const Glib::RefPtr<Gdk::Device>& pointer) {
  // The menu may be asked for outside any pointer event (from the desktop's input menu); it
  // gets a press on its anchor as the event that opened it, so that it can grab the pointer.
  GdkEvent* trigger = gdk_event_new(GDK_BUTTON_PRESS);
  trigger->button.window = GDK_WINDOW(g_object_ref(popUp.anchor->get_window()->gobj()));
  trigger->button.time = GDK_CURRENT_TIME;
  trigger->button.button = 3;
  if (pointer)
    gdk_event_set_device(trigger, pointer->gobj());
  popUp.view->popup_at_widget(popUp.anchor.get(), Gdk::GRAVITY_NORTH_WEST, Gdk::GRAVITY_NORTH_WEST,
                              trigger);
  gdk_event_free(trigger);
  const Gtk::Widget* window = popUp.view->get_toplevel();
  return window != nullptr && window != popUp.view.get() && window->get_visible();
}

}  // namespace

void TLPopUpMenu(MenuPointer menu, std::function<void()> closed) {
  Gtk::Main::init_gtkmm_internals();
  if (!menu || !Gdk::Display::get_default()) {
    if (closed)
      closed();
    return;
  }
  auto popUp = std::make_shared<PopUp>();
  shownPopUps()[popUp.get()] = popUp;
  popUp->model = std::move(menu);
  popUp->view.reset(makeMenu(popUp->model, false));
  int x = 0;
  int y = 0;
  Glib::RefPtr<Gdk::Device> pointer =
      Gdk::Display::get_default()->get_default_seat()->get_pointer();
  if (pointer)
    pointer->get_position(x, y);
  // A one-pixel anchor at the pointer: the menu may be asked for without a pointer event.
  popUp->anchor = std::make_unique<Gtk::Window>(Gtk::WINDOW_POPUP);
  popUp->anchor->set_default_size(1, 1);
  popUp->anchor->move(x, y);
  popUp->anchor->show();
  popUp->view->attach_to_widget(*popUp->anchor);
  PopUp* handle = popUp.get();
  popUp->view->signal_deactivate().connect([handle, closed] { finishPopUp(handle, closed); });
  popUp->view->show_all();
  if (popUpAtAnchor(*popUp, pointer))
    return;
  popUp->attemptsLeft = kGrabRetries;
  popUp->retry =
      platform::Timer::Repeating(kGrabRetryInterval, [handle, pointer, closed = std::move(closed)] {
        if (popUpAtAnchor(*handle, pointer)) {
          handle->retry.Cancel();
        } else if (--handle->attemptsLeft == 0) {
          handle->retry.Cancel();
          finishPopUp(handle, closed);
        }
      });
}

MenuGeometry TLPopUpMenuGeometry(const Menu& menu) {
  Gtk::Main::init_gtkmm_internals();
  MenuGeometry geometry;
  for (const Menu* level = &menu; level; level = level->supermenu.lock().get()) {
    const auto open = openMenus().find(level);
    if (open == openMenus().end())
      continue;
    Gtk::Window* window = dynamic_cast<Gtk::Window*>(open->second->get_toplevel());
    if (!window || !window->get_visible())
      continue;
    int x = 0;
    int y = 0;
    window->get_position(x, y);
    const Gdk::Rectangle frame(x, y, window->get_width(), window->get_height());
    geometry.menuFrame = UnionRect(geometry.menuFrame, sampleRect(frame));
    if (level == &menu)
      geometry.menuWidth = window->get_width();
  }
  const Glib::RefPtr<Gdk::Display> display = Gdk::Display::get_default();
  if (!display)
    return geometry;
  int px = 0;
  int py = 0;
  if (Glib::RefPtr<Gdk::Device> pointer = display->get_default_seat()->get_pointer())
    pointer->get_position(px, py);
  geometry.mouseX = px;
  geometry.mouseY = py;
  for (int i = 0; i < display->get_n_monitors(); ++i) {
    const Glib::RefPtr<Gdk::Monitor> monitor = display->get_monitor(i);
    Gdk::Rectangle area;
    monitor->get_workarea(area);
    geometry.screens.push_back(
        {sampleRect(area), static_cast<double>(monitor->get_scale_factor())});
  }
  return geometry;
}

bool TLCopyPngToClipboard(const PngData& png) {
  Gtk::Main::init_gtkmm_internals();
  if (!png || png->empty() || !Gdk::Display::get_default())
    return false;
  try {
    Glib::RefPtr<Gdk::PixbufLoader> loader = Gdk::PixbufLoader::create("png");
    loader->write(png->data(), png->size());
    loader->close();
    Glib::RefPtr<Gdk::Pixbuf> picture = loader->get_pixbuf();
    if (!picture)
      return false;
    Gtk::Clipboard::get()->set_image(picture);
    return true;
  } catch (const Glib::Error&) {
    return false;
  }
}

}  // namespace tolvane::frontend
