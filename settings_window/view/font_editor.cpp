/*
 * Builds a modal sheet whose widgets report to a FontEditorModel and are then refilled from it. A
 * click or selection goes to the model first; fillSources, fillOrder and update then copy its
 * rows, selection, button states, font and message back. While rows are refilled syncing_ is set,
 * so the selection signals this causes do not reach the model as if the user had clicked. Changes
 * in the font library arrive as notices and are handled in an idle callback. The axis sheet
 * further down works on the same model and reports how it was closed.
 */
#include "settings_window/view/font_editor.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <set>

#include "fonts/library/font_library.h"
#include "fonts/resolution/font_resolution.h"
#include "platform/notification_center.h"

namespace tolvane::settings_window {
namespace {

constexpr int kEditorWidth = 760;
constexpr int kEditorHeight = 590;
constexpr int kListHeight = 222;
constexpr int kRowHeight = 28;
// Three axes ask for 192 pixels, five reach the limit of 320, and with more than that the list
// scrolls.
constexpr int kAxisRowHeight = 64;
constexpr int kAxisListLargestHeight = 320;
// GTK's own response codes are negative, so a positive code cannot be mistaken for OK, cancel or a
// closed window.
constexpr int kRestoreAxesResponse = 1;

struct ListColumns : Gtk::TreeModelColumnRecord {
  ListColumns() {
    add(title);
    add(tooltip);
  }
  Gtk::TreeModelColumn<Glib::ustring> title;
  Gtk::TreeModelColumn<Glib::ustring> tooltip;
};

// The stores are created from this record and the cells are addressed through it, so one shared
// instance must serve both.
const ListColumns& Columns() {
  static const ListColumns* columns = new ListColumns;
  return *columns;
}

// GTK honours the line limit only on a label that both wraps and ellipsizes, so these settings
// belong together: text beyond the second line ends in an ellipsis.
Gtk::Label* WrappingLabel(const std::string& text) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  label->set_line_wrap(true);
  label->set_lines(2);
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  return label;
}

// A bordered, scrolling list of one column of labels truncated in the middle.
Gtk::ScrolledWindow* FramedList(Gtk::TreeView& view, const Glib::RefPtr<Gtk::ListStore>& rows,
                                const std::string& name) {
  view.set_model(rows);
  view.set_headers_visible(false);
  // GTK reads a tooltip column as markup, unlike the title column, which is bound to the plain
  // text property. That is why the fill methods escape the tooltip and leave the title as it is.
  view.set_tooltip_column(Columns().tooltip.index());
  view.get_accessible()->set_name(name);
  auto* cell = Gtk::make_managed<Gtk::CellRendererText>();
  cell->property_ellipsize() = Pango::ELLIPSIZE_MIDDLE;
  cell->property_height() = kRowHeight;
  auto* column = Gtk::make_managed<Gtk::TreeViewColumn>("font", *cell);
  column->add_attribute(cell->property_text(), Columns().title);
  column->set_expand(true);
  view.append_column(*column);
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_shadow_type(Gtk::SHADOW_IN);
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->set_size_request(-1, kListHeight);
  scroll->set_vexpand(true);
  scroll->add(view);
  return scroll;
}

}  // namespace

std::vector<std::string> InstalledFontFamilies() {
  std::vector<std::string> names;
  PangoFontFamily** families = nullptr;
  int count = 0;
  pango_font_map_list_families(pango_cairo_font_map_get_default(), &families, &count);
  // Pango adds the generic families of Fontconfig; they name no font of their own.
  static const std::set<std::string> kGeneric = {"Sans",    "Serif",   "Monospace", "System-ui",
                                                 "Cursive", "Fantasy", "Emoji",     "Math"};
  for (int i = 0; i < count; ++i) {
    std::string name = pango_font_family_get_name(families[i]);
    if (!kGeneric.contains(name))
      names.push_back(std::move(name));
  }
  // Just the array belongs to the caller; the families stay with Pango's font map, and their names
  // were copied into strings above.
  g_free(families);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return g_utf8_collate(a.c_str(), b.c_str()) < 0;
  });
  return names;
}

FontEditorFonts SystemFontEditorFonts() {
  return {
      .systemFamilies = InstalledFontFamilies,
      .libraryNames = fonts::TLImportedFontNames,
      .loads =
          [](const std::string& name) { return fonts::TLFontFromStoredName(name, 14).has_value(); },
      .variationAxes = [](const std::string& name) { return fonts::TLFontVariationAxes(name); },
      .displayName = [](const std::string& name) { return fonts::TLFontDisplayName(name); },
  };
}

// build must run before the first update, because update writes to done_, which buildActions
// creates. The signals are already connected by then, but syncing_ covers the first fill.
FontEditor::FontEditor(Gtk::Window& parent, const Settings& sequence, const Settings& size,
                       FontEditorFonts fonts)
    : Gtk::Dialog("候选字体顺序", parent, true),
      model_(sequence, FontEditorPreviewSize(size), std::move(fonts)),
      sourceRows_(Gtk::ListStore::create(Columns())),
      orderRows_(Gtk::ListStore::create(Columns())) {
  set_default_size(kEditorWidth, kEditorHeight);
  build();
  fonts::TLObserveFontLibrary();
  // The idle callback can run after the sheet is gone. It holds a weak pointer, which expires when
  // alive_ is destroyed with the editor, and tests it before touching a member.
  std::weak_ptr<bool> alive = alive_;
  observer_ = platform::NotificationCenter::Default().AddObserver(
      fonts::TLFontLibraryDidChangeNotification, nullptr,
      [this, alive](const platform::Notification&) {
        // Notices may come from any thread; the lists are rebuilt on the main loop.
        Glib::signal_idle().connect_once([this, alive] {
          if (!alive.lock())
            return;
          model_.refreshLibrary();
          fillSources();
          fillOrder();
          update();
        });
      });
  fillSources();
  fillOrder();
  update();
  show_all_children();
}

FontEditor::~FontEditor() {
  *alive_ = false;
  // Members are destroyed after this body. The views may still emit selection signals while they
  // go down, so the stored connections are cut while the model and the widgets are still whole.
  for (auto& connection : connections_)
    connection.disconnect();
}

void FontEditor::build() {
  auto* area = get_content_area();
  area->set_spacing(8);
  area->set_border_width(12);
  area->pack_start(
      *WrappingLabel("第一项是主字体，后续依序补字；缺失字体保留并跳过，末尾使用系统回退。"),
      Gtk::PACK_SHRINK);
  area->pack_start(*buildLists(), Gtk::PACK_EXPAND_WIDGET);
  buildPreview(*area);
  buildActions();
  connectSignals();
}

// The search field over the fonts to choose from, the chosen order and the buttons between.
Gtk::Grid* FontEditor::buildLists() {
  // Column 0 holds the search field above the sources, column 1 the add and replace buttons, and
  // column 2 the chosen order with its heading above and its move buttons below.
  auto* lists = Gtk::make_managed<Gtk::Grid>();
  lists->set_column_spacing(8);
  lists->set_row_spacing(6);
  search_.set_placeholder_text("搜索字体，或输入缺失字体名称");
  search_.get_accessible()->set_name("搜索字体");
  search_.set_hexpand(true);
  lists->attach(search_, 0, 0);
  auto* chosen = Gtk::make_managed<Gtk::Label>("已选顺序（最多 33 项）");
  chosen->set_xalign(0);
  chosen->set_ellipsize(Pango::ELLIPSIZE_END);
  lists->attach(*chosen, 2, 0);
  sources_.get_selection()->set_mode(Gtk::SELECTION_MULTIPLE);
  lists->attach(*FramedList(sources_, sourceRows_, "可选字体"), 0, 1);
  auto* middle = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  middle->set_valign(Gtk::ALIGN_CENTER);
  middle->pack_start(add_, Gtk::PACK_SHRINK);
  middle->pack_start(replace_, Gtk::PACK_SHRINK);
  lists->attach(*middle, 1, 1);
  auto* order = FramedList(order_, orderRows_, "已选顺序");
  order->set_hexpand(true);
  lists->attach(*order, 2, 1);
  auto* moves = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  moves->set_homogeneous(true);
  for (Gtk::Button* button : {&up_, &down_, &remove_})
    moves->pack_start(*button, Gtk::PACK_EXPAND_WIDGET);
  lists->attach(*moves, 2, 2);
  return lists;
}

// The sample text under its title and the axes button, then the message line.
void FontEditor::buildPreview(Gtk::Box& area) {
  auto* previewBar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* previewTitle = Gtk::make_managed<Gtk::Label>("试打预览 · 可自由编辑，调整顺序即时预览");
  previewTitle->set_xalign(0);
  previewTitle->set_ellipsize(Pango::ELLIPSIZE_END);
  previewBar->pack_start(*previewTitle, Gtk::PACK_EXPAND_WIDGET);
  previewBar->pack_start(axes_, Gtk::PACK_SHRINK);
  area.pack_start(*previewBar, Gtk::PACK_SHRINK);
  sample_.get_buffer()->set_text(kFontEditorSample);
  sample_.set_left_margin(10);
  sample_.set_right_margin(10);
  sample_.set_top_margin(8);
  sample_.set_bottom_margin(8);
  sample_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  sample_.get_accessible()->set_name("试打预览");
  auto* sampleScroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  sampleScroll->set_shadow_type(Gtk::SHADOW_IN);
  sampleScroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  sampleScroll->set_size_request(-1, 102);
  sampleScroll->add(sample_);
  area.pack_start(*sampleScroll, Gtk::PACK_SHRINK);
  message_.set_xalign(0);
  message_.set_line_wrap(true);
  message_.set_lines(2);
  message_.get_style_context()->add_class("dim-label");
  area.pack_start(message_, Gtk::PACK_SHRINK);
}

void FontEditor::buildActions() {
  auto* actions = get_action_area();
  actions->pack_start(defaults_, Gtk::PACK_SHRINK);
  // As a secondary child the button stands apart from cancel and accept at the other end of the
  // row. set_child_secondary belongs to ButtonBox, hence the cast; if it fails, the button just
  // stays packed with the others.
  if (auto* box = dynamic_cast<Gtk::ButtonBox*>(actions))
    box->set_child_secondary(defaults_, true);
  add_button("取消", Gtk::RESPONSE_CANCEL);
  done_ = add_button("加入草稿", Gtk::RESPONSE_OK);
  done_->get_style_context()->add_class("suggested-action");
  set_default_response(Gtk::RESPONSE_OK);
}

void FontEditor::connectSignals() {
  connections_.push_back(search_.signal_changed().connect([this] {
    model_.filter(search_.get_text().raw());
    fillSources();
    update();
  }));
  connections_.push_back(
      sources_.get_selection()->signal_changed().connect([this] { sourcesSelected(); }));
  connections_.push_back(
      order_.get_selection()->signal_changed().connect([this] { orderSelected(); }));
  // Activating a row, as a double click does, acts like the add button. The selection signal has
  // by then told the model which source row is meant.
  connections_.push_back(sources_.signal_row_activated().connect(
      [this](const Gtk::TreeModel::Path&, Gtk::TreeViewColumn*) { edit(&FontEditorModel::add); }));
  add_.signal_clicked().connect([this] { edit(&FontEditorModel::add); });
  replace_.signal_clicked().connect([this] { edit(&FontEditorModel::replace); });
  up_.signal_clicked().connect([this] { edit(&FontEditorModel::up); });
  down_.signal_clicked().connect([this] { edit(&FontEditorModel::down); });
  remove_.signal_clicked().connect([this] { edit(&FontEditorModel::remove); });
  defaults_.signal_clicked().connect([this] { edit(&FontEditorModel::defaults); });
  axes_.signal_clicked().connect([this] { editAxes(); });
}

// Rebuilds the source rows from the filtered list and puts the model's selection back. Clearing
// the store drops the view's selection and emits its signal; without syncing_ that would overwrite
// the selection still to be read from the model below.
void FontEditor::fillSources() {
  syncing_ = true;
  sourceRows_->clear();
  for (std::size_t row = 0; row < model_.filtered().size(); ++row) {
    auto item = *sourceRows_->append();
    const std::string title = model_.sourceTitle(row);
    item[Columns().title] = title;
    item[Columns().tooltip] = Glib::Markup::escape_text(title);
  }
  for (std::size_t row : model_.selectedSources())
    sources_.get_selection()->select(Gtk::TreePath(std::to_string(row)));
  syncing_ = false;
}

void FontEditor::fillOrder() {
  syncing_ = true;
  orderRows_->clear();
  for (std::size_t row = 0; row < model_.sequence().size(); ++row) {
    auto item = *orderRows_->append();
    const std::string title = model_.orderTitle(row);
    item[Columns().title] = title;
    item[Columns().tooltip] = Glib::Markup::escape_text(title);
  }
  // With no selection in the model the list is left with none. The constructor's fill runs before
  // the view is realized, so it selects the row without scrolling to it.
  if (const auto row = model_.selectedOrder()) {
    const Gtk::TreePath path(std::to_string(*row));
    order_.get_selection()->select(path);
    if (order_.get_realized())
      order_.scroll_to_row(path);
  }
  syncing_ = false;
}

void FontEditor::sourcesSelected() {
  if (syncing_)
    return;
  std::vector<std::size_t> rows;
  // The store is flat, so a path has a single index, which is the row in the model's filtered
  // list.
  for (const Gtk::TreePath& path : sources_.get_selection()->get_selected_rows())
    rows.push_back(static_cast<std::size_t>(path.front()));
  model_.selectSources(rows);
  update();
}

void FontEditor::orderSelected() {
  if (syncing_)
    return;
  const auto selected = order_.get_selection()->get_selected_rows();
  model_.selectOrder(selected.empty() ? std::nullopt
                                      : std::optional<std::size_t>(selected.front().front()));
  update();
}

// syncing_ stays off here, so the steps run sourcesSelected as clicks would. For rows 1 and 3 the
// model hears of an empty selection if something was selected, then of 1, then of 1 and 3.
void FontEditor::selectSources(const std::vector<std::size_t>& rows) {
  auto selection = sources_.get_selection();
  selection->unselect_all();
  for (std::size_t row : rows)
    selection->select(Gtk::TreePath(std::to_string(row)));
}

void FontEditor::selectOrder(std::size_t row) {
  order_.get_selection()->select(Gtk::TreePath(std::to_string(row)));
}

std::vector<std::string> FontEditor::orderTitles() const {
  std::vector<std::string> titles;
  for (const auto& row : orderRows_->children())
    titles.push_back(Glib::ustring(row[Columns().title]).raw());
  return titles;
}

// The order list is refilled because an edit can change its rows and the selected row; the source
// rows are left as they are.
void FontEditor::edit(void (FontEditorModel::*change)()) {
  (model_.*change)();
  fillOrder();
  update();
}

// Pushes the model's state into the controls without reloading rows, so a caller that changed the
// filter or the sequence fills the list first. The sample gets a font made from the whole
// sequence, not from the selected entry alone.
void FontEditor::update() {
  const FontEditorControls controls = model_.controls();
  add_.set_sensitive(controls.add);
  replace_.set_sensitive(controls.replace);
  up_.set_sensitive(controls.up);
  down_.set_sensitive(controls.down);
  remove_.set_sensitive(controls.remove);
  axes_.set_sensitive(controls.axes);
  done_->set_sensitive(controls.done);
  sampleFont_.apply(sample_, fonts::TLFontForSequence(model_.sequence(), model_.size()));
  message_.set_text(model_.message());
}

bool FontEditor::on_focus_in_event(GdkEventFocus* event) {
  // Fonts dropped into the folder meanwhile show up when the sheet comes forward.
  fonts::TLRefreshFontLibrary();
  return Gtk::Dialog::on_focus_in_event(event);
}

namespace {

// The axis sheet's widgets over the model's axis state.
class AxisSheet : public Gtk::Dialog {
 public:
  AxisSheet(Gtk::Window& parent, FontEditorModel& model, const std::string& sample)
      : Gtk::Dialog("可变字体轴", parent, true), model_(model) {
    auto* area = get_content_area();
    area->set_spacing(8);
    area->set_border_width(12);
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_markup("<b>可变字体轴</b>");
    title->set_xalign(0);
    area->pack_start(*title, Gtk::PACK_SHRINK);
    area->pack_start(
        *WrappingLabel("拖动滑块或输入数值，即时查看效果。加入草稿后，保存主设置才应用。"),
        Gtk::PACK_SHRINK);
    auto* grid = Gtk::make_managed<Gtk::Grid>();
    grid->set_column_spacing(10);
    grid->set_row_spacing(4);
    // The widgets are built once from the fields present now. sliders_[i] and entries_[i] stand
    // for field i from then on, so the fields must keep their number and order while the sheet is
    // open.
    const auto& fields = model_.axisFields();
    for (std::size_t i = 0; i < fields.size(); ++i)
      addAxis(*grid, i, fields[i]);
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->set_size_request(
        450, std::min(kAxisRowHeight * static_cast<int>(fields.size()), kAxisListLargestHeight));
    scroll->add(*grid);
    area->pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
    preview_.set_text(sample);
    preview_.set_xalign(0);
    preview_.set_line_wrap(true);
    preview_.set_lines(2);
    preview_.set_ellipsize(Pango::ELLIPSIZE_END);
    preview_.set_size_request(450, 90);
    preview_.get_accessible()->set_name("字体轴预览");
    area->pack_start(preview_, Gtk::PACK_SHRINK);
    message_.set_xalign(0);
    area->pack_start(message_, Gtk::PACK_SHRINK);
    add_ = add_button("加入草稿", Gtk::RESPONSE_OK);
    add_button("取消", Gtk::RESPONSE_CANCEL);
    add_button("恢复字体默认", kRestoreAxesResponse);
    refresh();
    show_all_children();
  }

 private:
  void addAxis(Gtk::Grid& grid, std::size_t i, const AxisField& axisField) {
    const int line = static_cast<int>(i) * 2;
    auto* label = Gtk::make_managed<Gtk::Label>(AxisLabel(axisField.axis));
    label->set_xalign(0);
    grid.attach(*label, 0, line, 2, 1);
    auto* slider = Gtk::make_managed<Gtk::Scale>(Gtk::ORIENTATION_HORIZONTAL);
    // The range comes before the value, since a scale clamps what it is given to its current
    // range. Text that does not read as a number starts the slider at the axis default.
    slider->set_range(axisField.axis.minimum, axisField.axis.maximum);
    slider->set_draw_value(false);
    slider->set_hexpand(true);
    slider->set_value(ReadAxisNumber(axisField.text).value_or(axisField.axis.defaultValue));
    const std::string name = axisField.axis.name.empty() ? std::to_string(axisField.axis.identifier)
                                                         : axisField.axis.name;
    slider->get_accessible()->set_name(name);
    grid.attach(*slider, 0, line + 1);
    auto* entry = Gtk::make_managed<Gtk::Entry>();
    entry->set_text(axisField.text);
    entry->set_width_chars(10);
    entry->get_accessible()->set_name(name + "数值");
    grid.attach(*entry, 1, line + 1);
    // The handlers are connected after the starting values are set, so opening the sheet writes
    // nothing to the model.
    slider->signal_value_changed().connect([this, i, slider] {
      if (syncing_)
        return;
      // A drag goes to the model first, and the entry then shows the text the model holds.
      // syncing_ keeps the entry's own change signal from sending that text back as typed input.
      model_.setAxisValue(i, slider->get_value());
      syncing_ = true;
      entries_[i]->set_text(model_.axisFields()[i].text);
      syncing_ = false;
      refresh();
    });
    entry->signal_changed().connect([this, i, entry] {
      if (syncing_)
        return;
      // Typed text goes to the model as it stands, finished or not, and the entry is not
      // rewritten, so the cursor stays where the user is typing.
      model_.setAxisText(i, entry->get_text().raw());
      refresh();
    });
    sliders_.push_back(slider);
    entries_.push_back(entry);
  }

  void refresh() {
    // Without a usable set of values accepting is switched off, and the sliders and the preview
    // keep their last state until the input is good again.
    const auto values = model_.axisValues();
    add_->set_sensitive(values.has_value());
    message_.set_text(model_.axisMessage());
    const auto& fields = model_.axisFields();
    syncing_ = true;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      auto style = entries_[i]->get_style_context();
      if (fields[i].good)
        style->remove_class("error");
      else
        style->add_class("error");
      // Values are keyed by the axis identifier in decimal, and at throws when a key is missing,
      // so the map must cover the fields completely. syncing_ masks the signal from moving a
      // slider here.
      if (values)
        sliders_[i]->set_value(values->at(std::to_string(fields[i].axis.identifier)));
    }
    syncing_ = false;
    if (values)
      font_.apply(preview_,
                  fonts::TLFontForSequence(model_.axisPreviewSequence(), model_.axisPreviewSize()));
  }

  FontEditorModel& model_;
  std::vector<Gtk::Scale*> sliders_;
  std::vector<Gtk::Entry*> entries_;
  Gtk::Label preview_;
  Gtk::Label message_;
  Gtk::Button* add_ = nullptr;
  PreviewFont font_;
  bool syncing_ = false;
};

}  // namespace

void FontEditor::editAxes() {
  if (!model_.openAxisSheet())
    return;
  AxisSheet sheet(*this, model_, sample_.get_buffer()->get_text().raw());
  const int response = sheet.run();
  // The model's axis state is ended whatever the answer was. Closing the window gives neither OK
  // nor the restore code and so counts as cancel.
  model_.endAxisSheet(response == Gtk::RESPONSE_OK ? FontEditorModel::AxisSheetEnd::add
                      : response == kRestoreAxesResponse
                          ? FontEditorModel::AxisSheetEnd::restoreDefault
                          : FontEditorModel::AxisSheetEnd::cancel);
  fillOrder();
  update();
}

std::optional<std::vector<std::string>> TLEditFontSequence(Gtk::Window& parent,
                                                           const Settings& sequence,
                                                           const Settings& size) {
  FontEditor editor(parent, sequence, size);
  // An OK that arrives while the model does not allow finishing runs the same sheet again with its
  // edits kept. The result is copied out before the editor is destroyed.
  int response = editor.run();
  while (response == Gtk::RESPONSE_OK && !editor.model().controls().done)
    response = editor.run();
  if (response != Gtk::RESPONSE_OK)
    return std::nullopt;
  return editor.sequence();
}

}  // namespace tolvane::settings_window
