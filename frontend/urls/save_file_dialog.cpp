/*
 * Asks for a save location in a GTK dialog that stays open after the function has returned, and
 * passes the answer to a completion.
 */
#include "frontend/urls/save_file_dialog.h"

#include <gtkmm.h>

#include <memory>

#include "platform/dispatch.h"

namespace tolvane::frontend {

void TLChooseSaveFile(const std::string& fileName, const std::string& message,
                      std::function<void(std::optional<std::filesystem::path>)> completion) {
  auto dialog = std::make_shared<Gtk::FileChooserDialog>("导出", Gtk::FILE_CHOOSER_ACTION_SAVE);
  dialog->add_button("取消", Gtk::RESPONSE_CANCEL);
  dialog->add_button("存储", Gtk::RESPONSE_ACCEPT);
  dialog->set_default_response(Gtk::RESPONSE_ACCEPT);
  // An accepted response then arrives only after the user has agreed to replace an existing file.
  dialog->set_do_overwrite_confirmation(true);
  dialog->set_current_name(fileName);
  // Managed, so the dialog owns the label and destroys it with itself.
  auto* label = Gtk::make_managed<Gtk::Label>(message);
  label->set_line_wrap(true);
  label->set_max_width_chars(60);
  dialog->set_extra_widget(*label);
  dialog->signal_response().connect([dialog, completion = std::move(completion)](int response) {
    std::optional<std::filesystem::path> chosen;
    // A chosen place without a local path gives an empty name and is treated like cancelling.
    if (response == Gtk::RESPONSE_ACCEPT && !dialog->get_filename().empty())
      chosen = std::filesystem::path(dialog->get_filename());
    dialog->hide();
    // Released from the main queue, outside its own signal.
    platform::AsyncMain([dialog] {});
    completion(chosen);
  });
  dialog->present();
}

}  // namespace tolvane::frontend
