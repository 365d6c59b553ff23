/*
 * Shows a warning dialog that owns itself: it is made on the heap, presented without a nested
 * loop, and deleted by its own response handler, whatever the response.
 */
#include "frontend/urls/desktop_alert.h"

#include <gtkmm.h>

namespace tolvane::frontend {

void TLShowDesktopAlert(const std::string& title, const std::string& message) {
  auto* dialog = new Gtk::MessageDialog(title, false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_NONE);
  dialog->add_button("好", Gtk::RESPONSE_OK);
  dialog->set_title("栖桐输入法");
  dialog->set_secondary_text(message);
  dialog->set_keep_above(true);
  dialog->signal_response().connect([dialog](int) { delete dialog; });
  dialog->present();
}

}  // namespace tolvane::frontend
