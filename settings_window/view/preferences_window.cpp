/*
 * Shows the settings model as a sidebar, a scrolling page and a bottom bar, and turns user actions
 * into calls on the model. A change of section or search ends in displayPage, which arranges the
 * sidebar, rebuilds the page's widgets and refreshes the bar. Three flags keep signals and nested
 * loops apart: syncingSidebar_ covers selections made by the code, building_ covers rows being
 * filled, and sheetOpen_ covers a question on screen. Hiding the window stores its frame and page,
 * and reopen reads the settings afresh.
 */
#include "settings_window/view/preferences_window.h"

#include "catalog/settings/property_list_file.h"
#include "platform/default_applications.h"
#include "platform/property_list.h"
#include "platform/system_beep.h"
#include "settings_window/model/settings_page_memory.h"
#include "settings_window/model/settings_pages.h"
#include "settings_window/model/window_frame_memory.h"
#include "settings_window/view/shortcut_recorder.h"

namespace tolvane::settings_window {
namespace {

constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 572;
// Both minimums serve twice, as the window's size request and as the lower bound when a remembered
// frame is fitted. They have to agree, or a restored window could open at another size than it was
// given.
constexpr int kMinimumWidth = 696;
constexpr int kMinimumHeight = 492;
constexpr int kSidebarWidth = 202;
// Part of the stored key, "WindowFrame TolvanePreferences"; under another name the saved frame
// would not be found.
constexpr char kFrameName[] = "TolvanePreferences";

Gtk::Label* Label(const std::string& text, double scale = 1.0, bool wrap = true) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  label->set_line_wrap(wrap);
  if (scale != 1.0) {
    Pango::AttrList attributes;
    auto size = Pango::Attribute::create_attr_scale(scale);
    attributes.insert(size);
    label->set_attributes(attributes);
  }
  return label;
}

// An exception while reading, a missing key and a value that is not a string give the fallback
// alike, so the about page still draws when a build lacks the file.
std::string PlistString(const std::filesystem::path& file, const char* key,
                        const std::string& fallback) {
  try {
    const platform::PropertyValue list = catalog::ReadPropertyListFile(file);
    if (const auto* value = list.Find(key)) {
      if (const auto* text = value->Get<std::string>())
        return *text;
    }
  } catch (const std::exception&) {
  }
  return fallback;
}

}  // namespace

// The model is given this window while it is still being built, so the model's loading calls come
// last, when the widgets exist. Settings are loaded before the checkpointed draft is restored, the
// same order as in reopen.
PreferencesWindow::PreferencesWindow(catalog::TolvaneSchemaCatalog* catalog,
                                     std::filesystem::path resources)
    : resources_(std::move(resources)), model_(catalog, *this) {
  set_title("栖桐输入法设置");
  set_default_size(kWindowWidth, kWindowHeight);
  set_size_request(kMinimumWidth, kMinimumHeight);
  set_position(Gtk::WIN_POS_CENTER);
  restoreFrame();
  get_style_context()->add_class("tolvane-settings");

  auto* sidebar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  buildSidebar(*sidebar);
  root_.pack_start(*sidebar, Gtk::PACK_SHRINK);
  root_.pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_VERTICAL), Gtk::PACK_SHRINK);

  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll_.set_vexpand(true);
  scroll_.get_accessible()->set_name("设置项");
  page_.set_margin_start(14);
  page_.set_margin_end(14);
  page_.set_margin_top(12);
  page_.set_margin_bottom(8);
  scroll_.add(page_);
  content->pack_start(scroll_, Gtk::PACK_EXPAND_WIDGET);
  content->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  buildBottomBar(*bar);
  content->pack_start(*bar, Gtk::PACK_SHRINK);
  root_.pack_start(*content, Gtk::PACK_EXPAND_WIDGET);
  add(root_);

  for (const char* notice : {"TolvaneFontLibraryChanged", "TolvaneSkinLibraryChanged"}) {
    std::weak_ptr<bool> alive = alive_;
    observers_.push_back(platform::NotificationCenter::Default().AddObserver(
        notice, nullptr, [this, alive](const platform::Notification&) {
          // Notices may come from any thread; the lists are rebuilt on the main loop.
          Glib::signal_idle().connect_once([this, alive] {
            if (!alive.lock())
              return;
            // The family list is dropped even when no redraw follows, so that an old one does not
            // linger. The page is not redrawn while hidden, busy, behind a question, or with the
            // focus in a text view, which the rebuild would take away from under the user's
            // typing.
            fontFamilies_.reset();
            if (model_.section() == 3 && get_visible() && !sheetOpen_ && !model_.busy() &&
                !dynamic_cast<Gtk::TextView*>(get_focus()))
              redraw();
          });
        }));
  }
  show_all_children();
  save_.grab_default();  // Return in a field saves
  const RememberedPage remembered =
      ReadRememberedPage(TLUserDefaultsFile(), TestConfigurationSet());
  model_.setSection(remembered.section);
  if (remembered.offset)
    offsets_[remembered.section] = *remembered.offset;
  model_.reloadPreferences();
  model_.restoreMaintenanceDraft();
}

PreferencesWindow::~PreferencesWindow() {
  *alive_ = false;
}

void PreferencesWindow::buildSidebar(Gtk::Box& sidebar) {
  sidebar.set_size_request(kSidebarWidth, -1);
  search_.set_placeholder_text("搜索设置");
  search_.get_accessible()->set_name("搜索设置");
  search_.set_margin_start(12);
  search_.set_margin_end(12);
  search_.set_margin_top(12);
  search_.set_margin_bottom(8);
  search_.signal_changed().connect([this] { searchChanged(); });
  sidebar.pack_start(search_, Gtk::PACK_SHRINK);
  auto* list = Gtk::make_managed<Gtk::ScrolledWindow>();
  list->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  sidebar_.set_selection_mode(Gtk::SELECTION_SINGLE);
  sidebar_.get_accessible()->set_name("设置分类");
  sidebar_.get_style_context()->add_class("navigation-sidebar");
  sidebar_.signal_selected_rows_changed().connect([this] { sidebarSelected(); });
  list->add(sidebar_);
  sidebar.pack_start(*list, Gtk::PACK_EXPAND_WIDGET);
}

void PreferencesWindow::buildBottomBar(Gtk::Box& bar) {
  bar.set_margin_start(16);
  bar.set_margin_end(12);
  bar.set_margin_top(8);
  bar.set_margin_bottom(8);
  auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  for (Gtk::Label* label : {&status_, &dirty_}) {
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_single_line_mode(true);
    label->set_width_chars(10);
    lines->pack_start(*label, Gtk::PACK_SHRINK);
  }
  dirty_.get_style_context()->add_class("dim-label");
  Pango::AttrList small;
  auto scale = Pango::Attribute::create_attr_scale(0.85);
  small.insert(scale);
  dirty_.set_attributes(small);
  bar.pack_start(*lines, Gtk::PACK_EXPAND_WIDGET);
  for (Gtk::Button* button : {&reload_, &save_, &close_}) {
    button->set_size_request(80, -1);
    button->set_valign(Gtk::ALIGN_CENTER);
    bar.pack_start(*button, Gtk::PACK_SHRINK);
  }
  save_.set_can_default(true);
  save_.get_style_context()->add_class("suggested-action");
  reload_.signal_clicked().connect([this] { reloadClicked(); });
  save_.signal_clicked().connect([this] { model_.saveClicked(); });
  // A click on this button brings no delete event, so it asks on_delete_event itself and hides the
  // window when that does not object.
  close_.signal_clicked().connect([this] {
    GdkEventAny event{};
    if (!on_delete_event(&event))
      hide();
  });
}

std::vector<std::string> PreferencesWindow::sidebarTitles() const {
  std::vector<std::string> titles;
  for (std::size_t i = 0; i < arrangement_.sections.size(); ++i)
    titles.push_back(SidebarTitle(arrangement_, i));
  return titles;
}

void PreferencesWindow::rebuildSidebar(const SidebarArrangement& arrangement) {
  // The rows are kept when sections, counts, their display and the busy state match what is shown,
  // so typing in the search field does not replace them without need.
  const bool same = arrangement.sections == arrangement_.sections &&
                    arrangement.counts == arrangement_.counts &&
                    arrangement.showCounts == arrangement_.showCounts &&
                    sidebar_.get_children().size() == arrangement.sections.size() &&
                    sidebar_.get_sensitive() == !model_.busy();
  arrangement_ = arrangement;
  if (!same) {
    for (Gtk::Widget* child : sidebar_.get_children())
      sidebar_.remove(*child);
    for (std::size_t i = 0; i < arrangement.sections.size(); ++i) {
      const SettingsPage& page = SettingsPages()[arrangement.sections[i]];
      auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
      auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
      box->set_margin_start(10);
      box->set_margin_end(4);
      box->set_margin_top(6);
      box->set_margin_bottom(6);
      auto* icon = Gtk::make_managed<Gtk::Image>();
      icon->set_from_icon_name(page.icon, Gtk::ICON_SIZE_MENU);
      icon->set_pixel_size(18);
      box->pack_start(*icon, Gtk::PACK_SHRINK);
      auto* title = Gtk::make_managed<Gtk::Label>(SidebarTitle(arrangement, i));
      title->set_xalign(0);
      title->set_ellipsize(Pango::ELLIPSIZE_END);
      box->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
      row->add(*box);
      // A section whose count is 0 stays listed but cannot be chosen.
      const bool selectable = arrangement.counts[i] > 0;
      row->set_selectable(selectable);
      row->set_activatable(selectable);
      row->set_sensitive(selectable);
      sidebar_.append(*row);
    }
    sidebar_.show_all();
    sidebar_.set_sensitive(!model_.busy());
  }
  // shown is a position in the arranged list, not a page number, and is empty when nothing
  // matched. displayPage holds syncingSidebar_ around this call, so the selection is not taken for
  // a click.
  if (arrangement.shown)
    sidebar_.select_row(*sidebar_.get_row_at_index(static_cast<int>(*arrangement.shown)));
  else
    sidebar_.unselect_all();
}

// Handles choices made by the user; selecting the current page again changes nothing. The new page
// is drawn from idle, since drawing may remove the very rows whose signal is still being handled.
void PreferencesWindow::sidebarSelected() {
  if (syncingSidebar_ || model_.busy())
    return;
  Gtk::ListBoxRow* row = sidebar_.get_selected_row();
  if (!row)
    return;
  const auto position = static_cast<std::size_t>(row->get_index());
  if (position >= arrangement_.sections.size())
    return;
  // Row positions follow the arrangement, so the index is translated through its sections to get
  // the page.
  const std::size_t page = arrangement_.sections[position];
  if (page == model_.section())
    return;
  rememberOffset();
  model_.setSection(page);
  redrawSoon();
}

void PreferencesWindow::searchChanged() {
  offsets_.clear();
  redrawSoon();
}

void PreferencesWindow::rememberOffset() {
  offsets_[model_.section()] = scroll_.get_vadjustment()->get_value();
}

void PreferencesWindow::restoreOffset() {
  const auto found = offsets_.find(model_.section());
  const double offset = found == offsets_.end() ? 0 : found->second;
  // The new rows are measured first; the offset is applied once they have a size.
  std::weak_ptr<bool> alive = alive_;
  Glib::signal_idle().connect_once([this, alive, offset] {
    if (alive.lock())
      scroll_.get_vadjustment()->set_value(offset);
  });
}

void PreferencesWindow::displayPage() {
  // Clearing the flag first makes a pending idle redraw do nothing, since this call already draws
  // the current state.
  redrawQueued_ = false;
  const std::string search = search_.get_text();
  const SidebarArrangement arrangement =
      ArrangeSidebar(search, model_.sentenceModelAvailable(), model_.section(), titles_);
  // Taken over before the heading and the rows are made, because they read the section from the
  // model.
  if (arrangement.shown)
    model_.setSection(arrangement.section);
  syncingSidebar_ = true;
  rebuildSidebar(arrangement);
  syncingSidebar_ = false;

  // Filling a new widget can emit its change signal; building_ makes edit ignore it, so drawing
  // leaves the draft unchanged. The recorder list is emptied before the page's widgets go, since
  // on_key_press_event follows its pointers.
  building_ = true;
  recorders_.clear();
  textColumn_ = Gtk::SizeGroup::create(Gtk::SIZE_GROUP_HORIZONTAL);
  for (Gtk::Widget* child : page_.get_children())
    page_.remove(*child);
  if (!arrangement.shown) {
    page_.pack_start(*Label("没有匹配的设置项，请修改搜索关键词。", 1.1), Gtk::PACK_SHRINK);
  } else {
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_markup("<span weight='bold' size='x-large'>" +
                      Glib::Markup::escape_text(SettingsPages()[model_.section()].title) +
                      "</span>");
    title->set_xalign(0);
    title->set_margin_bottom(10);
    page_.pack_start(*title, Gtk::PACK_SHRINK);
    if (model_.section() == kSupportPage) {
      drawSupport();
    } else if (model_.section() == kAboutPage) {
      drawAbout();
    } else {
      for (const auto& row : MatchingRows(model_.section(), search, titles_))
        drawRow(row);
    }
  }
  page_.show_all();
  building_ = false;
  restoreOffset();
  dirtyChanged();
}

void PreferencesWindow::redraw() {
  rememberOffset();
  displayPage();
}

void PreferencesWindow::redrawSoon() {
  // Several requests before the loop is idle give one redraw; the later ones are turned away here.
  if (redrawQueued_)
    return;
  redrawQueued_ = true;
  std::weak_ptr<bool> alive = alive_;
  Glib::signal_idle().connect_once([this, alive] {
    if (alive.lock() && redrawQueued_)
      redraw();
  });
}

// Runs a change unless the page is being built, then refreshes the title, the hint and the buttons
// that depend on the draft.
void PreferencesWindow::edit(const std::function<void()>& change) {
  if (building_)
    return;
  change();
  dirtyChanged();
}

void PreferencesWindow::showStatus(const std::string& text) {
  status_.set_text(text);
  // The label is cut short when the bar is narrow, so the tooltip carries the full message.
  status_.set_tooltip_text(text);
}

// Takes the title mark, the hint line and the button states from one DirtyState, so they agree
// with each other. Search and sidebar are off while the model is busy, which keeps the user from
// changing the section under a running operation.
void PreferencesWindow::dirtyChanged() {
  const DirtyState state = model_.dirtyState();
  set_title(state.edited ? "• 栖桐输入法设置" : "栖桐输入法设置");
  dirty_.set_text(state.line);
  save_.set_label(state.saveTitle);
  save_.set_sensitive(state.saveEnabled);
  reload_.set_sensitive(state.reloadEnabled);
  search_.set_sensitive(!model_.busy());
  sidebar_.set_sensitive(!model_.busy());
}

void PreferencesWindow::beep() {
  platform::SystemBeep();
}

bool PreferencesWindow::endEditing() {
  // Text rows write their draft on every change, so nothing is pending in a focused field.
  return true;
}

void PreferencesWindow::reloadClicked() {
  if (model_.busy())
    return;
  // With no changes there is nothing to lose, and the reload goes ahead unasked. Closing the
  // question counts as cancel, since its response is not OK.
  if (!model_.draft().changes().empty()) {
    Gtk::MessageDialog ask(*this, "重新载入会丢弃未保存的更改，是否继续？", false,
                           Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
    ask.add_button("取消", Gtk::RESPONSE_CANCEL);
    ask.add_button("重新载入", Gtk::RESPONSE_OK);
    // run turns its own main loop, so notices and focus events still arrive. The flag keeps them
    // from redrawing or reloading behind the question, and makes on_delete_event refuse meanwhile.
    sheetOpen_ = true;
    const int answer = ask.run();
    sheetOpen_ = false;
    if (answer != Gtk::RESPONSE_OK)
      return;
  }
  model_.reloadDiscarding();
}

void PreferencesWindow::reopen() {
  model_.reloadPreferences();
  model_.restoreMaintenanceDraft();
}

void PreferencesWindow::openSupport() {
  search_.set_text("");
  offsets_.erase(kSupportPage);
  model_.setSection(kSupportPage);
  // displayPage and not redraw: the section has already changed, and redraw would file the present
  // scroll position under the support page, undoing the erase above.
  displayPage();
}

// True keeps the window open: while the model is busy, while a question is up, and after cancel.
// Choosing save also returns true, so this event does not itself close the window. Giving up the
// changes discards the checkpointed draft as well, because reopen would otherwise try to restore
// it.
bool PreferencesWindow::on_delete_event(GdkEventAny*) {
  if (model_.busy() || sheetOpen_)
    return true;
  if (model_.draft().changes().empty())
    return false;
  Gtk::MessageDialog ask(*this, "保存修改后关闭？", false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE,
                         true);
  ask.add_button("取消", Gtk::RESPONSE_CANCEL);
  ask.add_button("放弃修改", Gtk::RESPONSE_REJECT);
  ask.add_button("保存", Gtk::RESPONSE_OK);
  sheetOpen_ = true;
  const int answer = ask.run();
  sheetOpen_ = false;
  if (answer == Gtk::RESPONSE_REJECT) {
    model_.discardMaintenanceDraft();
    return false;
  }
  if (answer == Gtk::RESPONSE_OK)
    model_.save(true);
  return true;
}

void PreferencesWindow::restoreFrame() {
  const std::optional<WindowFrame> remembered =
      ReadWindowFrame(TLUserDefaultsFile(), kFrameName, TestConfigurationSet());
  const Glib::RefPtr<Gdk::Display> display = Gdk::Display::get_default();
  if (!remembered || !display)
    return;
  // The monitor is found by the frame's centre: x 100 and width 800 give 500. A frame from a
  // screen since unplugged still gets a nearby monitor, to whose work area it is then fitted.
  Glib::RefPtr<Gdk::Monitor> monitor = display->get_monitor_at_point(
      remembered->x + remembered->width / 2, remembered->y + remembered->height / 2);
  if (!monitor)
    return;
  Gdk::Rectangle area;
  monitor->get_workarea(area);
  const WindowFrame frame =
      FitWindowFrame(*remembered, {area.get_x(), area.get_y(), area.get_width(), area.get_height()},
                     kMinimumWidth, kMinimumHeight);
  // The constructor asked for centring, which would otherwise compete with the position given to
  // move.
  set_position(Gtk::WIN_POS_NONE);
  set_default_size(frame.width, frame.height);
  move(frame.x, frame.y);
}

void PreferencesWindow::rememberFrame() {
  WindowFrame frame;
  get_position(frame.x, frame.y);
  get_size(frame.width, frame.height);
  RememberWindowFrame(TLUserDefaultsFile(), kFrameName, frame, TestConfigurationSet());
}

// The frame and the scroll position are read before the base class hides and unmaps the window,
// and before the search is cleared, which can queue a redraw of the page.
void PreferencesWindow::on_hide() {
  model_.windowWillClose();
  rememberFrame();
  RememberPage(TLUserDefaultsFile(), model_.section(), scroll_.get_vadjustment()->get_value(),
               TestConfigurationSet());
  search_.set_text("");
  Gtk::Window::on_hide();
}

bool PreferencesWindow::on_key_press_event(GdkEventKey* event) {
  // A recording takes every key, before mnemonics and the default button see it.
  for (ShortcutRecorder* recorder : recorders_) {
    if (recorder->recording())
      return recorder->recordKey(*event);
  }
  if (event->keyval == GDK_KEY_f && (event->state & GDK_CONTROL_MASK)) {
    search_.grab_focus();
    return true;
  }
  return Gtk::Window::on_key_press_event(event);
}

// Unsaved changes block the reload, so a draft is not replaced, and comparing with the catalog's
// snapshot spares a rebuild when the focus returns and nothing has changed.
bool PreferencesWindow::on_focus_in_event(GdkEventFocus* event) {
  // Settings another window or process saved meanwhile are shown when the window comes forward.
  if (auto* catalog = model_.catalog(); catalog && model_.draft().hasBaseline() && !model_.busy() &&
                                        model_.draft().changes().empty() && !sheetOpen_ &&
                                        model_.draft().original() != catalog->settingsSnapshot())
    model_.reloadPreferences();
  return Gtk::Window::on_focus_in_event(event);
}

// Info.plist lies beside the resources folder, not in it: for /a/Contents/Resources it is
// /a/Contents/Info.plist.
std::string PreferencesWindow::projectHomePage() const {
  return PlistString(resources_.parent_path() / "Info.plist", "TolvaneProjectHomePage", "");
}

std::vector<std::pair<std::string, std::string>> PreferencesWindow::aboutValues() const {
  std::vector<std::pair<std::string, std::string>> values{
      {"产品", "栖桐输入法"},
      {"版本", PlistString(resources_.parent_path() / "Info.plist", "CFBundleShortVersionString",
                           "开发版")},
      {"提交", PlistString(resources_ / "BuildInfo.plist", "commit", "未知")},
      {"构建时间", PlistString(resources_ / "BuildInfo.plist", "time", "未知")},
  };
  // A build given a home page shows it too; one without has none to show.
  if (std::string address = projectHomePage(); !address.empty())
    values.emplace_back("项目主页", std::move(address));
  return values;
}

void PreferencesWindow::drawAbout() {
  auto* grid = Gtk::make_managed<Gtk::Grid>();
  grid->set_row_spacing(10);
  grid->set_column_spacing(12);
  grid->set_margin_start(2);
  int line = 0;
  for (const auto& [label, value] : aboutValues()) {
    auto* name = Label(label, 1.0, false);
    name->get_style_context()->add_class("dim-label");
    grid->attach(*name, 0, line);
    auto* text = Label(value, 1.0, false);
    text->set_selectable(true);
    text->set_hexpand(true);
    // The line advances here, once both cells of the pair are attached.
    grid->attach(*text, 1, line++);
  }
  page_.pack_start(*grid, Gtk::PACK_SHRINK);
  page_.pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK, 12);
  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  auto* copy = Gtk::make_managed<Gtk::Button>("复制版本信息");
  // The values are read again at the click and joined as one line per pair, with no line break at
  // the end.
  copy->signal_clicked().connect([this] {
    std::string text;
    for (const auto& [label, value] : aboutValues())
      text += (text.empty() ? "" : "\n") + label + "：" + value;
    Gtk::Clipboard::get()->set_text(text);
    showStatus("版本信息已复制");
  });
  auto* project = Gtk::make_managed<Gtk::Button>("打开项目主页");
  project->signal_clicked().connect([this] {
    // The address is the bundle's own setting; a build without one has no page to open.
    const std::string address = projectHomePage();
    if (address.empty() || !platform::OpenWithDefaultApplication(address))
      showStatus("无法打开项目主页。");
  });
  // Without an address the button is switched off, and its tooltip says why.
  if (projectHomePage().empty()) {
    project->set_sensitive(false);
    project->set_tooltip_text("此版本未设置项目主页");
  }
  buttons->pack_start(*copy, Gtk::PACK_SHRINK);
  buttons->pack_start(*project, Gtk::PACK_SHRINK);
  page_.pack_start(*buttons, Gtk::PACK_SHRINK);
}

}  // namespace tolvane::settings_window
