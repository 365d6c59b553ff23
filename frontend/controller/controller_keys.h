#pragma once

// The controller's event path: the held shortcut keys, the queued switch, the catalog's
// selection, the action shortcuts, then the session.

#include <string_view>

#include "frontend/controller/shortcut_key_lifecycle.h"
#include "platform/key_event.h"
#include "platform/text_client.h"

namespace tolvane::frontend {

struct ControllerParts;

class ControllerKeys {
 public:
  explicit ControllerKeys(ControllerParts& parts) : parts_(parts) {}

  // True when the event is consumed; events of another client than the active document's are
  // declined at once.
  bool handleEvent(const platform::KeyEvent& event, platform::TextClient& client);
  // The "charset" action: the saved character set of the session's kind flips between the
  // common and all characters; the session learns it from the settings notification.
  void toggleCharacterSet();
  // Forgets the keys whose key-down was a shortcut: the document lost the keyboard.
  void releaseHeldKeys() { shortcutKeys_.clear(); }

 private:
  bool performShortcut(const platform::KeyEvent& event);
  void performAction(std::string_view action);
  bool handSessionEvent(const platform::KeyEvent& event, platform::TextClient& client);

  ControllerParts& parts_;
  ShortcutKeyLifecycle shortcutKeys_;
};

}  // namespace tolvane::frontend
