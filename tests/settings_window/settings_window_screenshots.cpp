// Draws every page and sheet of the settings window, in the light and the dark theme, into PNG
// files of the folder given as the first argument, so that they can be looked at. Run it on a
// display (an X server of its own, for instance).

#include <gtkmm.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>

#include "settings_window/model/settings_pages.h"
#include "settings_window/view/preferences_window.h"
#include "settings_window_fixture.h"
#include "settings_window_view.h"

namespace sw = tolvane::settings_window;

namespace {

std::filesystem::path folder;

// Lets the theme's transitions end before the window is read back.
void Linger() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
  while (std::chrono::steady_clock::now() < until) {
    while (Gtk::Main::events_pending())
      Gtk::Main::iteration(false);
    g_usleep(10000);
  }
}

void Capture(Gtk::Window& window, const std::string& name) {
  sw::testing::Settle();
  Linger();
  auto gdk = window.get_window();
  if (!gdk)
    return;
  gdk->process_updates(true);
  sw::testing::Settle();
  auto pixbuf = Gdk::Pixbuf::create(gdk, 0, 0, gdk->get_width(), gdk->get_height());
  pixbuf->save((folder / (name + ".png")).string(), "png");
  std::cout << name << ".png\n";
}

// Opens a sheet by clicking `button`, captures the topmost dialog once it is drawn and closes it.
void CaptureSheet(sw::PreferencesWindow& window, const std::string& button,
                  const std::string& name) {
  Glib::signal_timeout().connect_once(
      [name] {
        for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
          if (auto* dialog = dynamic_cast<Gtk::Dialog*>(top); dialog && dialog->get_visible()) {
            Capture(*dialog, name);
            dialog->response(Gtk::RESPONSE_CANCEL);
            return;
          }
        }
      },
      400);
  if (auto* open = sw::testing::FindWidget<Gtk::Button>(window, button))
    open->clicked();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !gtk_init_check(&argc, &argv)) {
    std::cerr << "usage: settings_window_screenshots FOLDER (on a display)\n";
    return 2;
  }
  Gtk::Main::init_gtkmm_internals();
  folder = argv[1];
  std::filesystem::create_directories(folder);
  sw::testing::DataRoot root;
  auto catalog = root.makeCatalog();
  for (const bool dark : {false, true}) {
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = dark;
    const std::string theme = dark ? "dark" : "light";
    sw::PreferencesWindow window(catalog.get(), TOLVANE_BUNDLE_RESOURCES);
    window.show();
    for (std::size_t page = 0; page < sw::kPageCount; ++page) {
      window.model().setSection(page);
      window.displayPage();
      Capture(window, theme + "-page" + std::to_string(page));
      if (page == 3) {
        // The longest page, scrolled to its end.
        sw::testing::Settle();
        auto* scroll = sw::testing::FindWidget<Gtk::ScrolledWindow>(window, "设置项");
        if (scroll) {
          auto adjustment = scroll->get_vadjustment();
          adjustment->set_value(adjustment->get_upper());
          Capture(window, theme + "-page3-end");
        }
      }
    }
    window.setSearch("Ｓｈｉｆｔ");
    Capture(window, theme + "-search");
    window.setSearch("没有这样的设置");
    Capture(window, theme + "-search-none");
    window.setSearch("");
    window.model().setSection(2);
    window.displayPage();
    CaptureSheet(window, "编辑选重键…", theme + "-sheet-selection-keys");
    window.model().setSection(3);
    window.displayPage();
    CaptureSheet(window, "字体回退…", theme + "-sheet-fonts");
    window.resize(696, 492);
    window.model().setSection(2);
    window.displayPage();
    Capture(window, theme + "-smallest");
  }
  return 0;
}
