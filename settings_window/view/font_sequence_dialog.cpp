/*
 * Edits its own copy of the font sequence in a modal dialog and returns it on OK. The vector leads
 * and the rows follow: a button changes sequence_, then fill throws the rows away and builds them
 * again, so row i stands for entry i. The selection is carried over the rebuild by index, or
 * through moved_ when an entry changed place.
 */
#include "settings_window/view/font_sequence_dialog.h"

#include <algorithm>

#include "fonts/resolution/font_resolution.h"

namespace tolvane::settings_window {
namespace {

class FontSequenceDialog : public Gtk::Dialog {
 public:
  FontSequenceDialog(Gtk::Window& parent, std::vector<std::string> sequence,
                     const std::vector<std::string>& offered)
      : Gtk::Dialog("字体回退", parent, true), sequence_(std::move(sequence)) {
    set_default_size(460, 420);
    auto* area = get_content_area();
    area->set_spacing(8);
    area->set_border_width(12);
    auto* hint = Gtk::make_managed<Gtk::Label>("第一项为候选字体；缺字时按下列顺序依次补字。");
    hint->set_xalign(0);
    hint->set_line_wrap(true);
    area->pack_start(*hint, Gtk::PACK_SHRINK);
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_shadow_type(Gtk::SHADOW_IN);
    scroll->set_vexpand(true);
    list_.get_accessible()->set_name("字体顺序");
    scroll->add(list_);
    area->pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
    auto* tools = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    for (const auto& name : offered)
      picker_.append(name, fonts::TLFontDisplayName(name));
    picker_.set_active(0);
    picker_.get_accessible()->set_name("要加入的字体");
    tools->pack_start(picker_, Gtk::PACK_EXPAND_WIDGET);
    button(*tools, "加入", [this] {
      const std::string name = picker_.get_active_id();
      // A name already in the sequence is skipped, as is the empty id the picker gives when
      // nothing was offered.
      if (!name.empty() && std::find(sequence_.begin(), sequence_.end(), name) == sequence_.end())
        sequence_.push_back(name);
    });
    button(*tools, "上移", [this] { move(-1); });
    button(*tools, "下移", [this] { move(1); });
    button(*tools, "移除", [this] {
      if (auto at = selected())
        sequence_.erase(sequence_.begin() + *at);
    });
    area->pack_start(*tools, Gtk::PACK_SHRINK);
    add_button("取消", Gtk::RESPONSE_CANCEL);
    add_button("完成", Gtk::RESPONSE_OK);
    fill(0);
    show_all_children();
  }

  const std::vector<std::string>& sequence() const { return sequence_; }

 private:
  void button(Gtk::Box& box, const char* title, std::function<void()> action) {
    auto* b = Gtk::make_managed<Gtk::Button>(title);
    b->signal_clicked().connect([this, action = std::move(action)] {
      // The row index is read before the action, because fill destroys the rows and the selection
      // with them.
      const int keep = selected().value_or(0);
      action();
      fill(keep);
    });
    box.pack_start(*b, Gtk::PACK_SHRINK);
  }
  std::optional<long> selected() const {
    const Gtk::ListBoxRow* row = list_.get_selected_row();
    return row ? std::optional<long>(row->get_index()) : std::nullopt;
  }
  void move(int by) {
    const auto at = selected();
    // Refuses to leave the list: the first row moved up would land on -1, and the last of 3 moved
    // down on 3.
    if (!at || *at + by < 0 || *at + by >= static_cast<long>(sequence_.size()))
      return;
    std::swap(sequence_[*at], sequence_[*at + by]);
    moved_ = static_cast<int>(*at + by);
  }
  void fill(int select) {
    // A move overrides the index kept by button; moved_ goes back to -1 in the same step, so the
    // next rebuild uses its own argument.
    if (moved_ >= 0)
      select = std::exchange(moved_, -1);
    for (Gtk::Widget* child : list_.get_children())
      list_.remove(*child);
    for (std::size_t i = 0; i < sequence_.size(); ++i) {
      // Entry 0 carries the candidate label, and the fallbacks after it count from 1.
      auto* label =
          Gtk::make_managed<Gtk::Label>((i == 0 ? "候选字体：" : std::to_string(i) + ". ") +
                                        fonts::TLFontDisplayName(sequence_[i]));
      label->set_xalign(0);
      label->set_margin_start(8);
      label->set_margin_top(4);
      label->set_margin_bottom(4);
      list_.append(*label);
    }
    list_.show_all();
    // Removing the last of 3 rows asks for row 2, which is cut to 1. An empty sequence gives -1,
    // for which GTK returns no row, so nothing is selected.
    if (auto* row = list_.get_row_at_index(std::min<int>(select, int(sequence_.size()) - 1)))
      list_.select_row(*row);
  }

  std::vector<std::string> sequence_;
  Gtk::ListBox list_;
  Gtk::ComboBoxText picker_;
  int moved_ = -1;
};

}  // namespace

std::optional<std::vector<std::string>> TLEditFontSequence(
    Gtk::Window& parent, std::vector<std::string> sequence,
    const std::vector<std::string>& offered) {
  FontSequenceDialog dialog(parent, std::move(sequence), offered);
  if (dialog.run() != Gtk::RESPONSE_OK)
    return std::nullopt;
  return dialog.sequence();
}

}  // namespace tolvane::settings_window
