/*
 * Shows the installer's current page in a fixed-size GTK window and passes the user's clicks, keys
 * and dialog answers back to it. The installer answers through the hooks built here: a redraw
 * rebuilds the rows from a fresh layout, and the other hooks open dialogs or folders or hide the
 * window. Redraws and dialogs wait for an idle callback, so control first returns from the
 * installer. The window keeps the widgets and the pending-redraw flag, while the page's state
 * comes from the installer each time.
 */
#include "maintenance/wizard/wizard_window.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/default_applications.h"
#include "platform/input_method_engines.h"
#include "platform/user_folders.h"

namespace tolvane::maintenance::wizard {
namespace {

constexpr int kWidth = 550;
constexpr int kHeight = 380;
// The 24 on each side has to match the left and right margins given to stack_ in the constructor,
// which leaves 502 for a row.
constexpr int kRowWidth = kWidth - 2 * 24;
constexpr double kSystemFontSize = 13;

// The label is created without Gtk::manage; drawPage puts the pointer into rows_ as it does for
// the other row widgets.
Gtk::Widget* makeLabel(const PageRow& row) {
  auto* label = new Gtk::Label(row.text);
  label->set_selectable(true);
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label->set_xalign(0);
  // A wrapping label asks for its whole text's width unless told otherwise, which would widen
  // the fixed window: it takes the row width and wraps inside it.
  label->set_max_width_chars(1);
  label->set_size_request(kRowWidth, -1);
  label->set_can_focus(false);
  Pango::AttrList attributes;
  // The page's sizes are given against a 13-point system font and scale the desktop's own, so a
  // 13-point row reads as the controls do and the user's font and text scaling still apply.
  auto size = Pango::Attribute::create_attr_scale(row.size / kSystemFontSize);
  attributes.insert(size);
  if (row.size > 18) {
    auto weight = Pango::Attribute::create_attr_weight(Pango::WEIGHT_SEMIBOLD);
    attributes.insert(weight);
  }
  label->set_attributes(attributes);
  return label;
}

Gtk::Widget* makePath(const PageRow& row) {
  auto* field = new Gtk::Entry();
  field->set_text(row.text);
  // The path can be seen but not typed over, and it stays out of keyboard focus so that drawPage
  // can give that to a choice or to Next.
  field->set_editable(false);
  field->set_can_focus(false);
  field->set_width_chars(1);
  field->set_size_request(kRowWidth, -1);
  field->set_tooltip_text(row.text);  // a long path shows only its start in the field
  return field;
}

void beep() {
  // There may be no default display, in which case no sound is made.
  if (auto display = Gdk::Display::get_default())
    display->beep();
}

}  // namespace

WizardWindow::WizardWindow(Installer::Options options, std::unique_ptr<ToolRunner> runner) {
  // The hooks capture `this` before the window is filled. That works because they touch its
  // widgets only when called, but alive_ must already exist, as hooks() takes a weak reference to
  // it.
  installer_ = std::make_unique<Installer>(std::move(options), std::move(runner), hooks());
  set_title(installer_->title());
  set_resizable(false);
  set_position(Gtk::WIN_POS_CENTER);

  // The page has the fixed size; an application's menu bar goes above it, not into it.
  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  content->set_size_request(kWidth, kHeight);
  stack_.set_margin_left(24);
  stack_.set_margin_right(24);
  stack_.set_margin_top(22);
  stack_.set_halign(Gtk::ALIGN_START);
  content->pack_start(stack_, Gtk::PACK_EXPAND_WIDGET);
  auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  buttons->set_margin_left(20);
  buttons->set_margin_right(20);
  buttons->set_margin_bottom(16);
  buttons->pack_start(cancel_, Gtk::PACK_SHRINK);
  // Children packed at the end run from the right edge inwards, so Next is outermost and Back
  // stands to its left.
  buttons->pack_end(next_, Gtk::PACK_SHRINK);
  buttons->pack_end(back_, Gtk::PACK_SHRINK);
  content->pack_end(*buttons, Gtk::PACK_SHRINK);
  add(*content);
  next_.signal_clicked().connect([this] { installer_->next(); });
  back_.signal_clicked().connect([this] { installer_->back(); });
  cancel_.signal_clicked().connect([this] { installer_->cancel(); });
  next_.get_style_context()->add_class("suggested-action");
  // This has to come before drawPage: showing everything afterwards would bring back buttons that
  // the layout hides.
  content->show_all();
  drawPage();
}

WizardWindow::~WizardWindow() = default;

Installer::Hooks WizardWindow::hooks() {
  // Widgets are rebuilt from an idle callback, never inside the signal of a row being removed;
  // sheets open the same way, outside the model's call that asked for them.
  // An idle callback queued by a window that is gone by then does nothing.
  auto later = [alive = std::weak_ptr<bool>(alive_)](std::function<void()> work) {
    Glib::signal_idle().connect_once([alive, work = std::move(work)] {
      if (!alive.expired())
        work();
    });
  };
  Installer::Hooks hooks;
  hooks.redraw = [this, later] {
    // Several redraw requests before the next idle moment lead to one rebuild. The flag is cleared
    // before drawPage runs, so a request made during the drawing queues another one instead of
    // being lost.
    if (!drawing_) {
      drawing_ = true;
      later([this] {
        drawing_ = false;
        drawPage();
      });
    }
  };
  hooks.close = [this] { hide(); };
  hooks.confirmPurge = [this, later] { later([this] { confirmPurge(); }); };
  hooks.stillRunning = [this, later] { later([this] { stillRunning(); }); };
  hooks.chooseDirectory = [this, later](const std::string& start) {
    later([this, start] { chooseDirectory(start); });
  };
  hooks.choosePackage = [this, later] { later([this] { choosePackage(); }); };
  hooks.showDetails = [this, later](const std::string& detail) {
    later([this, detail] { showDetails(detail); });
  };
  hooks.revealInputMethod = [] {
    if (!platform::OpenFolder(platform::CurrentUserFolders().programs))
      beep();  // the click must not look as though it had worked
  };
  hooks.openSettings = [] {
    if (!platform::OpenInputMethodPreferences())
      beep();
  };
  return hooks;
}

void WizardWindow::drawPage() {
  // The old widgets leave the container before rows_ lets go of them, and only then is the new
  // layout read.
  for (auto* child : stack_.get_children())
    stack_.remove(*child);
  rows_.clear();
  const PageLayout layout = installer_->layout();
  // A new group for each page, so its radio buttons exclude one another but have no tie to those
  // of the previous page.
  Gtk::RadioButton::Group group;
  Gtk::Widget* focus = nullptr;
  for (const PageRow& row : layout.rows) {
    Gtk::Widget* widget = makeRow(row, group, focus);
    rows_.emplace_back(widget);
    stack_.pack_start(*widget, Gtk::PACK_SHRINK);
  }
  // The buttons are updated before the focus is placed, since Next can take it only when it is
  // visible and sensitive.
  showButtons(layout);
  stack_.show_all();
  if (focus != nullptr)
    focus->grab_focus();
  else if (layout.next.visible && layout.next.enabled)
    next_.grab_focus();
}

// Builds the widget for one row. `group` and `focus` are passed on to makeChoice, which may change
// both; other kinds of row leave them alone.
Gtk::Widget* WizardWindow::makeRow(const PageRow& row, Gtk::RadioButton::Group& group,
                                   Gtk::Widget*& focus) {
  switch (row.kind) {
    case PageRow::Kind::kLabel:
      return makeLabel(row);
    case PageRow::Kind::kPath:
      return makePath(row);
    case PageRow::Kind::kChoice:
      return makeChoice(row, group, focus);
    case PageRow::Kind::kButton: {
      auto* button = new Gtk::Button(row.text);
      button->set_halign(Gtk::ALIGN_START);
      // The action is copied into the handler, because the row belongs to a layout that is gone
      // once drawPage returns.
      button->signal_clicked().connect(
          [this, action = row.action] { installer_->rowAction(action); });
      return button;
    }
    case PageRow::Kind::kSpinner: {
      auto* spinner = new Gtk::Spinner();
      spinner->set_size_request(32, 32);
      spinner->set_halign(Gtk::ALIGN_START);
      spinner->start();
      return spinner;
    }
  }
  return nullptr;
}

// A radio button of the page's group, or a check box; the first checked one takes the focus.
Gtk::Widget* WizardWindow::makeChoice(const PageRow& row, Gtk::RadioButton::Group& group,
                                      Gtk::Widget*& focus) {
  Gtk::ToggleButton* toggle = row.multiple
                                  ? static_cast<Gtk::ToggleButton*>(new Gtk::CheckButton(row.text))
                                  : new Gtk::RadioButton(group, row.text);
  // The state is set before the handler is connected, so building the page does not report its own
  // check marks to the installer as choices.
  toggle->set_active(row.checked);
  toggle->set_halign(Gtk::ALIGN_START);
  const bool radio = !row.multiple;
  toggle->signal_toggled().connect([this, toggle, radio, value = row.value] {
    // Switching radio buttons toggles two of them, and only the one turned on is reported. It also
    // covers building: GTK starts the first button of a group active, so when a later row is the
    // checked one, the first is switched off with its handler already connected.
    if (radio && !toggle->get_active())
      return;
    installer_->choose(value, toggle->get_active());
  });
  // Choices are built from top to bottom, so with several checked boxes the uppermost keeps the
  // focus.
  if (row.checked && focus == nullptr)
    focus = toggle;
  return toggle;
}

void WizardWindow::showButtons(const PageLayout& layout) {
  next_.set_label(layout.next.title);
  next_.set_visible(layout.next.visible);
  next_.set_sensitive(layout.next.enabled);
  back_.set_label(layout.back.title);
  back_.set_visible(layout.back.visible);
  cancel_.set_label(layout.cancel.title);
  cancel_.set_visible(layout.cancel.visible);
  cancel_.set_sensitive(layout.cancel.enabled);
}

bool WizardWindow::on_delete_event(GdkEventAny*) {
  // Returning true stops GTK from closing the window, hence the negation.
  return !installer_->mayClose();
}

bool WizardWindow::on_key_press_event(GdkEventKey* event) {
  // Return is Next and Escape is Cancel wherever the focus is, as their key equivalents.
  if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) {
    // The key is consumed even when Next is hidden or disabled. Passed on, Return would press
    // whatever button has the focus.
    if (next_.get_visible() && next_.get_sensitive())
      installer_->next();
    return true;
  }
  if (event->keyval == GDK_KEY_Escape) {
    // Escape follows the same rule: it does nothing while Cancel is unavailable, but it still goes
    // no further.
    if (cancel_.get_visible() && cancel_.get_sensitive())
      installer_->cancel();
    return true;
  }
  return Gtk::ApplicationWindow::on_key_press_event(event);
}

// Runs a modal dialog with the text in a scrolling view and returns once it is closed; the
// installer is told nothing.
void WizardWindow::showDetails(const std::string& detail) {
  Gtk::MessageDialog dialog(*this, "查看详情", false, Gtk::MESSAGE_OTHER, Gtk::BUTTONS_NONE, true);
  dialog.add_button("返回", Gtk::RESPONSE_CLOSE);
  Gtk::ScrolledWindow scroller;
  scroller.set_size_request(460, 220);
  scroller.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  Gtk::TextView view;
  view.set_editable(false);
  view.set_cursor_visible(false);  // read-only text: a caret would invite typing
  view.set_left_margin(4);
  view.set_right_margin(4);
  view.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  view.get_buffer()->set_text(detail);
  scroller.add(view);
  dialog.get_message_area()->pack_start(scroller, Gtk::PACK_EXPAND_WIDGET);
  // Running the dialog shows the dialog itself but not widgets added to it, so the scroller and
  // its text need their own call.
  scroller.show_all();
  dialog.run();
}

void WizardWindow::confirmPurge() {
  Gtk::MessageDialog dialog(*this, "永久删除所列用户文件？", false, Gtk::MESSAGE_WARNING,
                            Gtk::BUTTONS_NONE, true);
  dialog.set_secondary_text("码表、设置及学习记录等文件一旦删除将无法恢复。");
  dialog.add_button("取消", Gtk::RESPONSE_CANCEL);
  dialog.add_button("删除所列文件", Gtk::RESPONSE_ACCEPT);
  const int answer = dialog.run();
  dialog.hide();
  // The answer is reported in either case. Closing the dialog or pressing Escape gives a response
  // other than ACCEPT and so counts as a refusal.
  installer_->purgeConfirmed(answer == Gtk::RESPONSE_ACCEPT);
}

void WizardWindow::stillRunning() {
  Gtk::MessageDialog dialog(*this, "栖桐仍在运行", false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_NONE,
                            true);
  dialog.add_button("重试", 1);
  dialog.add_button("强制退出栖桐", 2);
  dialog.add_button("停止维护", 3);
  const int answer = dialog.run();
  dialog.hide();
  // Only 1 and 2 are matched. Button 3 and the negative response of a closed dialog both mean
  // stop.
  installer_->stillRunningAnswered(answer == 1   ? StillRunningChoice::kRetry
                                   : answer == 2 ? StillRunningChoice::kForce
                                                 : StillRunningChoice::kStop);
}

void WizardWindow::chooseDirectory(const std::string& start) {
  Gtk::FileChooserDialog dialog(*this, "选择位置", Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER);
  dialog.add_button("取消", Gtk::RESPONSE_CANCEL);
  dialog.add_button("选择", Gtk::RESPONSE_ACCEPT);
  dialog.set_create_folders(true);
  std::string folder = start;
  // Climbs to the nearest folder that exists: with only /opt present, /opt/a/b leads to /opt. A
  // relative path can run down to an empty string, which ends the loop and leaves the chooser's
  // own starting folder.
  while (!folder.empty() && !std::filesystem::is_directory(folder))
    folder = std::filesystem::path(folder).parent_path().string();
  if (!folder.empty())
    dialog.set_current_folder(folder);
  // Cancelling makes no call, so the installer is told only of an actual selection.
  if (dialog.run() == Gtk::RESPONSE_ACCEPT)
    installer_->directoryChosen(dialog.get_filename());
}

void WizardWindow::choosePackage() {
  Gtk::FileChooserDialog dialog(*this, "选择本地安装包", Gtk::FILE_CHOOSER_ACTION_OPEN);
  dialog.add_button("取消", Gtk::RESPONSE_CANCEL);
  dialog.add_button("打开", Gtk::RESPONSE_ACCEPT);
  // Downloaded packages are where a browser puts them; the chooser would open on recent files.
  const std::filesystem::path downloads = platform::CurrentDownloadsFolder();
  dialog.set_current_folder(!downloads.empty() && std::filesystem::is_directory(downloads)
                                ? downloads.string()
                                : platform::CurrentHomeFolder().string());
  if (dialog.run() != Gtk::RESPONSE_ACCEPT)
    return;
  // An installer is a folder here: a file chosen inside one stands for the whole bundle.
  std::filesystem::path chosen = dialog.get_filename();
  // For /d/T.app/a/b the walk passes b and a, then stops at /d/T.app, so the innermost bundle
  // wins. The root is its own parent, which ends the loop; without a bundle the chosen file stays
  // as it is.
  for (auto at = chosen; at.has_parent_path() && at != at.parent_path(); at = at.parent_path()) {
    if (at.extension() == ".app") {
      chosen = at;
      break;
    }
  }
  installer_->selectFile(chosen.string());
}

bool WizardWindow::writePng(const std::string& path) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kWidth, kHeight);
  auto context = Cairo::Context::create(surface);
  // A new ARGB surface is transparent, so the window's background is painted first and the widgets
  // are drawn over it.
  get_style_context()->render_background(context, 0, 0, kWidth, kHeight);
  draw(context);
  surface->flush();
  // The temporary file lies beside the target, so the rename stays on one file system and replaces
  // an older picture in one step. With process id 42, "a.png" is first written as "a.png.tmp-42",
  // which keeps two processes apart.
  const std::string temporary = path + ".tmp-" + std::to_string(getpid());
  try {
    surface->write_to_png(temporary);
  } catch (const std::exception&) {
    std::remove(temporary.c_str());
    return false;
  }
  // On failure here or in the write above, the temporary file is removed and whatever stood at
  // `path` before remains.
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace tolvane::maintenance::wizard
