#pragma once

// The settings window: a sidebar of pages with a search field, one scrolling page of setting
// rows, a status line, the unsaved-changes line and the buttons "重新载入", "保存" and "关闭".
// Every control edits the model's draft; the model saves it (model/settings_window_model.h).

#include <gtkmm.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/notification_center.h"
#include "settings_window/model/settings_pages.h"
#include "settings_window/model/settings_window_model.h"

namespace tolvane::settings_window {

class ShortcutRecorder;

class PreferencesWindow : public Gtk::Window, public SettingsWindowHost {
 public:
  // `resources`: the bundle's resource folder (its parent holds "Info.plist").
  PreferencesWindow(catalog::TolvaneSchemaCatalog* catalog, std::filesystem::path resources);
  ~PreferencesWindow() override;

  SettingsWindowModel& model() { return model_; }
  // Re-reads the settings and restores a checkpointed draft (an opening of a hidden window).
  void reopen();
  // Clears the search and shows the support page.
  void openSupport();
  void displayPage();
  // The page shown, the search text and the status line, for the program's own checks.
  std::size_t section() const { return model_.section(); }
  void setSearch(const std::string& text) { search_.set_text(text); }
  std::string statusText() const { return status_.get_text(); }
  // The sidebar titles shown, in order.
  std::vector<std::string> sidebarTitles() const;

  // SettingsWindowHost
  void showStatus(const std::string& text) override;
  void redraw() override;
  void dirtyChanged() override;
  void closeWindow() override { hide(); }
  void beep() override;
  bool endEditing() override;
  bool sheetAttached() const override { return sheetOpen_; }
  bool visible() const override { return get_visible(); }

 protected:
  bool on_delete_event(GdkEventAny* event) override;
  void on_hide() override;
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_focus_in_event(GdkEventFocus* event) override;

 private:
  void buildSidebar(Gtk::Box& sidebar);
  void buildBottomBar(Gtk::Box& bar);
  void rebuildSidebar(const SidebarArrangement& arrangement);
  void sidebarSelected();
  void searchChanged();
  void reloadClicked();
  void rememberOffset();
  void restoreOffset();

  // One row per key: title, description and its control (setting_rows.cpp).
  void drawRow(const SettingsRow& row);
  Gtk::Widget* controlFor(const SettingsRow& row, bool enabled);
  Gtk::Widget* schemaControl(bool enabled);
  // Fills the schema pop-up from the catalog and selects the draft's schema.
  void populateSchemas(Gtk::ComboBoxText& combo);
  Gtk::Widget* fontControl(bool enabled);
  Gtk::Widget* skinControl(bool enabled);
  Gtk::Widget* layoutControl(bool enabled);
  Gtk::Widget* charsetControl(bool enabled);
  Gtk::Widget* valueControl(const std::string& key, bool enabled);
  Gtk::Widget* pageKeysControl(bool enabled);
  Gtk::Widget* shortcutControl(const std::string& action, bool enabled);
  Gtk::Widget* whitelistControl(bool enabled);
  Gtk::Widget* switchControl(const std::string& key, bool enabled);
  Gtk::Widget* textControl(const std::string& key, bool enabled, bool integer);
  void editSelection();
  void editFonts();
  const std::vector<std::string>& fontFamilies();

  // The frame kept under the window's autosave name (not with the test configuration).
  void restoreFrame();
  void rememberFrame();

  void drawAbout();
  void drawSupport();
  std::string projectHomePage() const;
  std::vector<std::pair<std::string, std::string>> aboutValues() const;

  // Runs `change` on the draft (not while the page is being built) and refreshes the dirty state.
  void edit(const std::function<void()>& change);
  // Redraws once the running signal handler has returned (its widget may be rebuilt).
  void redrawSoon();

  std::filesystem::path resources_;
  SettingsWindowModel model_;
  OptionTitles titles_ = OptionTitlesOfDefinitions();

  Gtk::Box root_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::SearchEntry search_;
  Gtk::ListBox sidebar_;
  Gtk::ScrolledWindow scroll_;
  Gtk::Box page_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label status_;
  Gtk::Label dirty_;
  Gtk::Button reload_{"重新载入"};
  Gtk::Button save_{"保存"};
  Gtk::Button close_{"关闭"};

  Glib::RefPtr<Gtk::SizeGroup> textColumn_;
  SidebarArrangement arrangement_;
  bool building_ = false;
  bool syncingSidebar_ = false;
  bool sheetOpen_ = false;
  bool redrawQueued_ = false;
  std::map<std::size_t, double> offsets_;
  std::optional<std::vector<std::string>> fontFamilies_;
  std::vector<ShortcutRecorder*> recorders_;
  std::vector<platform::ObserverToken> observers_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tolvane::settings_window
