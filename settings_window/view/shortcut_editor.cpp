/*
 * Builds a modal dialog that edits a fixed list of shortcuts in draft_, which starts from the
 * document passed in. Each action gets a check box and a recorder, stored at the same index in
 * checks_ and recorders_. Both write to the draft at once, and the check box passes the resulting
 * binding back to its recorder. The dialog answers OK only when the draft is valid; otherwise it
 * shows a message and stays open.
 */
#include "settings_window/view/shortcut_editor.h"

#include "settings_window/view/shortcut_recorder.h"

namespace tolvane::settings_window {
namespace {

constexpr int kSheetWidth = 620;
constexpr int kSheetHeight = 420;

}  // namespace

ShortcutEditor::ShortcutEditor(Gtk::Window& parent, const catalog::SettingsDocument& shortcuts)
    : Gtk::Dialog("快捷键", parent, true), draft_(shortcuts) {
  set_default_size(kSheetWidth, kSheetHeight);
  auto* area = get_content_area();
  area->set_spacing(12);
  area->set_border_width(20);
  auto* hint = Gtk::make_managed<Gtk::Label>(kShortcutSheetHint);
  hint->set_line_wrap(true);
  hint->set_xalign(0);
  area->pack_start(*hint, Gtk::PACK_SHRINK);
  auto* grid = Gtk::make_managed<Gtk::Grid>();
  grid->set_row_spacing(20);
  grid->set_column_spacing(30);
  for (std::size_t i = 0; i < kShortcutSheetActions.size(); ++i)
    addRow(*grid, i);
  area->pack_start(*grid, Gtk::PACK_EXPAND_WIDGET);
  message_.set_line_wrap(true);
  message_.set_xalign(0);
  area->pack_start(message_, Gtk::PACK_SHRINK);
  // Plain buttons: "恢复默认" and a refused "加入草稿" keep the sheet open.
  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  auto* defaults = Gtk::make_managed<Gtk::Button>("恢复默认");
  defaults->signal_clicked().connect([this] { restoreDefaults(); });
  auto* cancel = Gtk::make_managed<Gtk::Button>("取消");
  cancel->signal_clicked().connect([this] { response(Gtk::RESPONSE_CANCEL); });
  auto* done = Gtk::make_managed<Gtk::Button>("加入草稿");
  done->signal_clicked().connect([this] { finish(); });
  for (Gtk::Button* button : {defaults, cancel, done})
    button->set_size_request(120, -1);
  buttons->pack_start(*defaults, Gtk::PACK_SHRINK);
  // Widgets packed at the end fill from the right, so the confirm button is outermost and cancel
  // stands to its left.
  buttons->pack_end(*done, Gtk::PACK_SHRINK);
  buttons->pack_end(*cancel, Gtk::PACK_SHRINK);
  area->pack_end(*buttons, Gtk::PACK_SHRINK);
  // Must follow all packing, since GTK 3 child widgets start hidden.
  show_all_children();
}

// The index serves as grid row and as slot in both arrays; the constructor fills every slot before
// restoreDefaults or a key press uses them.
void ShortcutEditor::addRow(Gtk::Grid& grid, std::size_t index) {
  const std::string action(kShortcutSheetActions[index].action);
  const catalog::SettingsDocument& binding = draft_.binding(action);
  auto* check =
      Gtk::make_managed<Gtk::CheckButton>(std::string(kShortcutSheetActions[index].title));
  check->set_active(binding.value("enabled", false));
  check->set_size_request(250, -1);
  auto* recorder = Gtk::make_managed<ShortcutRecorder>(
      binding, [this, action](const catalog::SettingsDocument& recorded) {
        draft_.record(action, recorded);
      });
  recorder->set_size_request(300, -1);
  check->signal_toggled().connect([this, check, recorder, action] {
    recorder->setBinding(draft_.setEnabled(action, check->get_active()));
  });
  const int row = static_cast<int>(index);
  grid.attach(*check, 0, row);
  grid.attach(*recorder, 1, row);
  checks_[index] = check;
  recorders_[index] = recorder;
}

void ShortcutEditor::restoreDefaults() {
  draft_.restoreDefaults();
  for (std::size_t i = 0; i < kShortcutSheetActions.size(); ++i) {
    const catalog::SettingsDocument binding = draft_.binding(kShortcutSheetActions[i].action);
    // A running recording is ended before the default binding is shown.
    recorders_[i]->stopRecording();
    recorders_[i]->setBinding(binding);
    // If this flips the box, its toggled handler runs and writes the same enabled state to the
    // draft.
    checks_[i]->set_active(binding.value("enabled", false));
  }
}

void ShortcutEditor::finish() {
  if (draft_.valid())
    response(Gtk::RESPONSE_OK);
  else
    message_.set_text(kShortcutSheetInvalid);
}

bool ShortcutEditor::on_key_press_event(GdkEventKey* event) {
  // A recording takes every key, Escape and Return included, before the dialog's bindings.
  for (ShortcutRecorder* recorder : recorders_) {
    // The recorder's result is returned directly, so the dialog's own handler does not see the
    // key.
    if (recorder->recording())
      return recorder->recordKey(*event);
  }
  return Gtk::Dialog::on_key_press_event(event);
}

}  // namespace tolvane::settings_window
