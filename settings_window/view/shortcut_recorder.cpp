#include "settings_window/view/shortcut_recorder.h"

#include "platform/system_beep.h"
#include "settings_window/model/shortcut_recording.h"
#include "settings_window/view/desktop_key.h"

namespace tolvane::settings_window {

ShortcutRecorder::ShortcutRecorder(catalog::SettingsDocument binding, Recorded recorded)
    : binding_(std::move(binding)), recorded_(std::move(recorded)) {
  set_label(TLShortcutLabel(binding_));
  set_can_focus(true);
}

void ShortcutRecorder::setBinding(catalog::SettingsDocument binding) {
  binding_ = std::move(binding);
  if (!recording_)
    set_label(TLShortcutLabel(binding_));
}

void ShortcutRecorder::stopRecording() {
  recording_ = false;
  translator_.reset();
  set_label(TLShortcutLabel(binding_));
}

void ShortcutRecorder::on_clicked() {
  // A click always (re)starts recording; Escape or leaving the button cancels.
  recording_ = true;
  set_label(kShortcutRecordingTitle);
  grab_focus();
}

bool ShortcutRecorder::recordKey(const GdkEventKey& event) {
  if (!recording_)
    return false;
  const auto key = TranslateDesktopKey(translator_, event);
  if (!key)
    return true;
  const ShortcutRecording result = TLRecordShortcut(*key, binding_);
  if (std::holds_alternative<ShortcutCancelled>(result)) {
    stopRecording();
  } else if (std::holds_alternative<ShortcutRefused>(result)) {
    if (key->type == platform::KeyEventType::kKeyDown) {
      platform::SystemBeep();
      set_label(kShortcutRefusedTitle);
    }
  } else if (auto* binding = std::get_if<catalog::SettingsDocument>(&result)) {
    binding_ = *binding;
    stopRecording();
    if (recorded_)
      recorded_(binding_);
  }
  return true;
}

bool ShortcutRecorder::on_key_press_event(GdkEventKey* event) {
  return recordKey(*event) || Gtk::Button::on_key_press_event(event);
}

bool ShortcutRecorder::on_key_release_event(GdkEventKey* event) {
  if (recording_) {
    TranslateDesktopKey(translator_, *event);  // keeps the held keys right
    return true;
  }
  return Gtk::Button::on_key_release_event(event);
}

bool ShortcutRecorder::on_focus_out_event(GdkEventFocus* event) {
  if (recording_)
    stopRecording();
  return Gtk::Button::on_focus_out_event(event);
}

}  // namespace tolvane::settings_window
