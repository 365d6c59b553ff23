/*
 * Builds GTK file choosers that report through a completion instead of a return value. Each entry
 * point creates its dialog and hands it to present(), which adds the shared parts and connects the
 * response handler before showing it. The entry points return while the dialog is still open, so
 * callers continue their work in the completion.
 */
#include "frontend/urls/file_dialogs.h"

#include <gtkmm.h>

#include <memory>

#include "platform/dispatch.h"

namespace tolvane::frontend {
namespace {

// Adds the explanation and the two buttons, then shows the dialog; the completion gets the
// accepted choice.
void present(const std::shared_ptr<Gtk::FileChooserDialog>& dialog, const std::string& accept,
             const std::string& message, FileChoiceCompletion completion) {
  dialog->add_button("取消", Gtk::RESPONSE_CANCEL);
  dialog->add_button(accept, Gtk::RESPONSE_ACCEPT);
  dialog->set_default_response(Gtk::RESPONSE_ACCEPT);
  auto* label = Gtk::make_managed<Gtk::Label>(message);
  label->set_line_wrap(true);
  label->set_max_width_chars(60);
  dialog->set_extra_widget(*label);
  dialog->signal_response().connect([dialog, completion = std::move(completion)](int response) {
    std::optional<std::filesystem::path> chosen;
    // Cancelling, closing the window and accepting without a local file name all leave `chosen`
    // empty; the completion still runs.
    if (response == Gtk::RESPONSE_ACCEPT && !dialog->get_filename().empty())
      chosen = std::filesystem::path(dialog->get_filename());
    dialog->hide();
    // Released from the main queue, outside its own signal.
    platform::AsyncMain([dialog] {});
    // The dialog is already hidden here, so a window the completion opens does not compete with
    // it.
    completion(chosen);
  });
  dialog->present();
}

}  // namespace

void TLChooseSaveFile(const std::string& fileName, const std::string& message,
                      FileChoiceCompletion completion) {
  auto dialog = std::make_shared<Gtk::FileChooserDialog>("导出", Gtk::FILE_CHOOSER_ACTION_SAVE);
  dialog->set_do_overwrite_confirmation(true);
  dialog->set_current_name(fileName);
  present(dialog, "存储", message, std::move(completion));
}

void TLChooseFolder(const std::string& message, FileChoiceCompletion completion) {
  auto dialog =
      std::make_shared<Gtk::FileChooserDialog>("导入", Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER);
  dialog->set_select_multiple(false);
  present(dialog, "导入", message, std::move(completion));
}

}  // namespace tolvane::frontend
