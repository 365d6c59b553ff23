#pragma once

// The button that records an action shortcut: a click starts recording, the next accepted
// combination becomes its binding; Escape or leaving the button cancels.

#include <gtkmm.h>

#include <functional>

#include "catalog/settings/settings_document.h"
#include "platform/key_translation.h"

namespace tolvane::settings_window {

class ShortcutRecorder : public Gtk::Button {
 public:
  using Recorded = std::function<void(const catalog::SettingsDocument&)>;
  ShortcutRecorder(catalog::SettingsDocument binding, Recorded recorded);

  void setBinding(catalog::SettingsDocument binding);
  const catalog::SettingsDocument& binding() const { return binding_; }
  bool recording() const { return recording_; }
  void stopRecording();
  // A key event while recording; true when it was consumed.
  bool recordKey(const GdkEventKey& event);

 protected:
  void on_clicked() override;
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_key_release_event(GdkEventKey* event) override;
  bool on_focus_out_event(GdkEventFocus* event) override;

 private:
  catalog::SettingsDocument binding_;
  Recorded recorded_;
  bool recording_ = false;
  platform::KeyTranslator translator_;
};

}  // namespace tolvane::settings_window
