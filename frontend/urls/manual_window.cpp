/*
 * Shows the installed manual text in a read-only, scrolling GTK window. TLShowManual obtains the
 * window from TLManualWindow, which on its first call reads the text through TLManualText and
 * builds the window. Later calls reuse both, so a changed text file is seen only by a new process.
 */
#include "frontend/urls/manual_window.h"

#include <gtkmm.h>

#include "core/table/text/regular_file.h"
#include "platform/bundle.h"
#include "platform/text/utf8.h"

namespace tolvane::frontend {
namespace {

constexpr char kUnreadableManual[] = "无法读取随程序安装的说明书。";

class ManualWindow : public Gtk::Window {
 public:
  explicit ManualWindow(const std::string& text) {
    set_title("栖桐输入法说明书");
    set_default_size(600, 500);
    set_size_request(300, 200);
    set_resizable(true);
    set_position(Gtk::WIN_POS_CENTER);
    scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    view_.set_editable(false);
    view_.set_cursor_visible(false);
    // With horizontal scrolling off, lines have to wrap; words too long for a line break between
    // characters.
    view_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    view_.set_left_margin(14);
    view_.set_right_margin(14);
    view_.set_top_margin(12);
    view_.set_bottom_margin(12);
    view_.override_font(Pango::FontDescription("Sans 15px"));
    view_.get_buffer()->set_text(text);
    scroll_.add(view_);
    add(scroll_);
    show_all_children();
    set_focus(view_);
  }

 protected:
  // Closing only hides the window; it is kept for the life of the process.
  bool on_delete_event(GdkEventAny*) override {
    // Returning true stops GTK's default handling, which would destroy the window that
    // TLManualWindow keeps returning.
    hide();
    return true;
  }

 private:
  Gtk::ScrolledWindow scroll_;
  Gtk::TextView view_;
};

}  // namespace

std::string TLManualText(const std::filesystem::path& resources) {
  core::RegularFileRead read = core::TryReadRegularFile(resources / "说明书.txt");
  // A GTK text buffer takes only valid UTF-8, so a file with other bytes is replaced as a whole by
  // the message.
  if (!read || !platform::IsValidUtf8(read.bytes))
    return kUnreadableManual;
  return std::move(read.bytes);
}

Gtk::Window& TLManualWindow() {
  // Never deleted, so no widget destructor runs at process exit.
  static ManualWindow* window = new ManualWindow(TLManualText(platform::BundleResourcesPath()));
  return *window;
}

void TLShowManual() {
  Gtk::Window& window = TLManualWindow();
  window.show();
  window.present();
}

}  // namespace tolvane::frontend
