#pragma once

// The font editor sheet: every font that can be chosen on the left, the chosen order on the
// right (missing fonts marked and kept), buttons to add, replace, move and remove, and a live
// preview that draws an editable sample with the whole sequence through the candidate window's
// own font set-up. The variable-font axis sheet edits one entry. A thin view over
// model/font_editor_model.h.

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/notification_center.h"
#include "settings_window/model/font_editor_model.h"
#include "settings_window/view/preview_font.h"

namespace tolvane::settings_window {

// The families of the fonts installed on the system in the order of the user's language,
// without Fontconfig's generic families.
std::vector<std::string> InstalledFontFamilies();
// The real fonts: installed families, the user's font library, resolution and display names.
FontEditorFonts SystemFontEditorFonts();

class FontEditor : public Gtk::Dialog {
 public:
  // `sequence` and `size`: the draft's "fontSequence" and "fontSize".
  FontEditor(Gtk::Window& parent, const Settings& sequence, const Settings& size,
             FontEditorFonts fonts = SystemFontEditorFonts());
  ~FontEditor() override;

  FontEditorModel& model() { return model_; }
  // The edited sequence (read when the sheet ends with "加入草稿").
  const std::vector<std::string>& sequence() const { return model_.sequence(); }
  Gtk::TextView& preview() { return sample_; }
  // Selects source rows (the user's clicks), then follows the model.
  void selectSources(const std::vector<std::size_t>& rows);
  void selectOrder(std::size_t row);
  // The order list's row texts as shown.
  std::vector<std::string> orderTitles() const;
  // Follows the model: lists, selections, buttons, preview and message.
  void update();
  // Opens the axis sheet of the selected order row (modal; returns when it ends).
  void editAxes();

 protected:
  bool on_focus_in_event(GdkEventFocus* event) override;

 private:
  void build();
  Gtk::Grid* buildLists();
  void buildPreview(Gtk::Box& area);
  void buildActions();
  void connectSignals();
  void fillSources();
  void fillOrder();
  void sourcesSelected();
  void orderSelected();
  // Runs an edit of the model, then reloads the order list with the model's selection.
  void edit(void (FontEditorModel::*change)());

  FontEditorModel model_;
  Gtk::SearchEntry search_;
  Gtk::TreeView sources_;
  Gtk::TreeView order_;
  Glib::RefPtr<Gtk::ListStore> sourceRows_;
  Glib::RefPtr<Gtk::ListStore> orderRows_;
  Gtk::Button add_{"添加 →"};
  Gtk::Button replace_{"替换 →"};
  Gtk::Button up_{"上移"};
  Gtk::Button down_{"下移"};
  Gtk::Button remove_{"移除"};
  Gtk::Button axes_{"可变字体轴…"};
  Gtk::Button defaults_{"恢复默认"};
  Gtk::Button* done_ = nullptr;
  Gtk::TextView sample_;
  Gtk::Label message_;
  PreviewFont sampleFont_;
  bool syncing_ = false;
  std::vector<sigc::connection> connections_;
  platform::ObserverToken observer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Runs the editor as a modal sheet on `parent`: the edited sequence after "加入草稿", nothing
// after "取消" or closing.
std::optional<std::vector<std::string>> TLEditFontSequence(Gtk::Window& parent,
                                                           const Settings& sequence,
                                                           const Settings& size);

}  // namespace tolvane::settings_window
