/*
 * Routes the entry points to one window held in a function-local static. A hidden window is
 * refreshed through reopen before it is shown, while a visible one is just raised with its draft
 * untouched. If GTK cannot start, nothing is created and the next call tries again.
 */
#include "settings_window/settings_window.h"

#include <gtkmm.h>

#include <memory>

#include "catalog/schema_catalog/schema_catalog.h"
#include "platform/bundle.h"
#include "settings_window/view/preferences_window.h"

namespace tolvane::settings_window {
namespace {

// The one window of the process, created on first use; closing only hides it.
std::unique_ptr<PreferencesWindow>& Window() {
  static std::unique_ptr<PreferencesWindow> window;
  return window;
}

void OpenPreferences(bool support) {
  auto& window = Window();
  if (window && !window->get_visible()) {
    window->reopen();
  } else if (!window) {
    if (!gtk_init_check(nullptr, nullptr))
      return;  // no display
    // gtk_init_check bypasses Gtk::Main, so gtkmm's wrapper tables are set up here before the
    // first gtkmm widget is made.
    Gtk::Main::init_gtkmm_internals();
    window = std::make_unique<PreferencesWindow>(catalog::TLCatalog.get(),
                                                 platform::BundleResourcesPath());
  }
  if (support)
    window->openSupport();
  window->show();
  window->present();
}

}  // namespace

void TLShowSettings() {
  OpenPreferences(false);
}

void TLShowSkinResources() {
  OpenPreferences(true);
}

bool TLCheckpointSettings() {
  auto& window = Window();
  return !window || window->model().checkpointMaintenance();
}

}  // namespace tolvane::settings_window
