// Draws every page and sheet of the settings window, in the light and the dark theme, into PNG
// files of the folder given as the first argument, so that they can be looked at. Run it on a
// display (an X server of its own, for instance).

#include <gtkmm.h>
#include <stdlib.h>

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

// What GTK draws for the window, not what the screen shows: a pop-up that has just left the
// screen cannot show through.
void Capture(Gtk::Window& window, const std::string& name) {
  sw::testing::Settle();
  if (!window.get_window())
    return;
  gtk_container_check_resize(GTK_CONTAINER(window.gobj()));
  const int width = window.get_allocated_width();
  const int height = window.get_allocated_height();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  gtk_widget_draw(GTK_WIDGET(window.gobj()), cr);
  cairo_destroy(cr);
  cairo_surface_write_to_png(surface, (folder / (name + ".png")).c_str());
  cairo_surface_destroy(surface);
  std::cout << name << ".png\n";
}

// Opens a sheet by clicking `button`, captures the topmost dialog and closes it. A sheet runs a
// loop of its own, and is shown before that loop is first idle.
void CaptureSheet(sw::PreferencesWindow& window, const std::string& button,
                  const std::string& name) {
  Glib::signal_idle().connect_once([name] {
    for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
      if (auto* dialog = dynamic_cast<Gtk::Dialog*>(top); dialog && dialog->get_visible()) {
        Capture(*dialog, name);
        dialog->response(Gtk::RESPONSE_CANCEL);
        return;
      }
    }
  });
  if (auto* open = sw::testing::FindWidget<Gtk::Button>(window, button))
    open->clicked();
}

// The top dialog shown other than `except`, or null.
Gtk::Dialog* TopDialog(const Gtk::Window* except) {
  for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
    if (auto* dialog = dynamic_cast<Gtk::Dialog*>(top);
        dialog && dialog != except && dialog->get_visible())
      return dialog;
  }
  return nullptr;
}

// The font editor with real fonts in its sequence (one of them missing), then its axis sheet.
void CaptureFontSheets(sw::PreferencesWindow& window, const std::string& theme) {
  Glib::signal_idle().connect_once([theme] {
    Gtk::Dialog* editor = TopDialog(nullptr);
    if (!editor)
      return;
    Capture(*editor, theme + "-sheet-fonts");
    Glib::signal_idle().connect_once([theme, editor] {
      if (Gtk::Dialog* axes = TopDialog(editor)) {
        Capture(*axes, theme + "-sheet-font-axes");
        axes->response(Gtk::RESPONSE_CANCEL);
      }
      editor->response(Gtk::RESPONSE_CANCEL);
    });
    if (auto* open = sw::testing::FindWidget<Gtk::Button>(*editor, "可变字体轴…"))
      open->clicked();
  });
  if (auto* open = sw::testing::FindWidget<Gtk::Button>(window, "字体回退…"))
    open->clicked();
}

// Real Debian fonts in the data root's font folder: a loose TrueType font, a collection and a
// variable font, so that the font sheets show what a user's library looks like.
void PutFonts(const std::filesystem::path& dataRoot) {
  const std::filesystem::path fonts = dataRoot / "字体";
  const std::string collection = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
  const std::string variable = "0E984725-C51C-4BF4-9960-E1C80E27ABA0";
  std::filesystem::create_directories(fonts / collection);
  std::filesystem::create_directories(fonts / variable);
  std::error_code ignored;
  std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             fonts / "DejaVuSans.ttf", ignored);
  std::filesystem::copy_file("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                             fonts / collection / "wqy-microhei.ttc", ignored);
  std::filesystem::copy_file("/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf",
                             fonts / variable / "Inter.ttf", ignored);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !gtk_init_check(&argc, &argv)) {
    std::cerr << "usage: settings_window_screenshots FOLDER (on a display)\n";
    return 2;
  }
  Gtk::Main::init_gtkmm_internals();
  // Shots show each state at once, not part way through the theme's transitions.
  Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
  folder = argv[1];
  std::filesystem::create_directories(folder);
  sw::testing::DataRoot root;
  ::setenv("TOLVANE_TEST_CONFIG", root.config().c_str(), 1);
  PutFonts(root.path());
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
    window.model().draft().set("fontSequence",
                               {"@font/0E984725-C51C-4BF4-9960-E1C80E27ABA0/Inter.ttf",
                                "@font/6F9619FF-8B86-D011-B42D-00C04FC964FF/wqy-microhei.ttc/1",
                                "#DejaVu Sans", "Not Installed Sans"});
    CaptureFontSheets(window, theme);
    window.resize(696, 492);
    window.model().setSection(2);
    window.displayPage();
    Capture(window, theme + "-smallest");
  }
  return 0;
}
