#pragma once

// The document an input controller serves and the session installed for it, as the
// controller's collaborators share them.

#include <memory>
#include <string>

#include "platform/text_client.h"

namespace tolvane::frontend {

class TolvaneDocumentSession;

using SessionPointer = std::shared_ptr<TolvaneDocumentSession>;

struct ControllerDocument {
  // The installed input session; null until the first installation.
  SessionPointer session;
  // The installed schema's name.
  std::string schemeName;
  // Bound on the first activation that installs a session.
  platform::TextClient* client = nullptr;
  // From activation until deactivation or close.
  bool active = false;

  // Whether `sender` is the bound client of the active document.
  bool serves(const platform::TextClient& sender) const { return active && &sender == client; }
  bool isCurrent(const SessionPointer& offered) const { return offered && offered == session; }
};

}  // namespace tolvane::frontend
