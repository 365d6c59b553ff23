#pragma once

// A complete sheet of the five action shortcuts: a check box and a recorder per action, "恢复默认",
// "取消" and "加入草稿". It edits a copy; the caller runs it and reads shortcuts() after
// Gtk::RESPONSE_OK, the answer of "加入草稿" for a valid set only.

#include <gtkmm.h>

#include <array>
#include <string>

#include "settings_window/model/shortcut_sheet.h"

namespace tolvane::settings_window {

class ShortcutRecorder;

class ShortcutEditor : public Gtk::Dialog {
 public:
  ShortcutEditor(Gtk::Window& parent, const catalog::SettingsDocument& shortcuts);

  catalog::SettingsDocument shortcuts() const { return draft_.shortcuts(); }
  std::string messageText() const { return message_.get_text(); }

 protected:
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  void addRow(Gtk::Grid& grid, std::size_t index);
  void restoreDefaults();
  // "加入草稿": answers only for a valid set, else says why.
  void finish();

  ShortcutSheetDraft draft_;
  std::array<Gtk::CheckButton*, kShortcutSheetActions.size()> checks_{};
  std::array<ShortcutRecorder*, kShortcutSheetActions.size()> recorders_{};
  Gtk::Label message_{kShortcutSheetMessage};
};

}  // namespace tolvane::settings_window
