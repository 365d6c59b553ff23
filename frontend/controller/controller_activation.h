#pragma once

// The document's life as the controller sees it: activation (which installs the first session),
// deactivation, ending the composition on the client's request, and the close.

#include "platform/text_client.h"

namespace tolvane::frontend {

struct ControllerParts;
class TolvaneDocumentSession;

class ControllerActivation {
 public:
  explicit ControllerActivation(ControllerParts& parts) : parts_(parts) {}

  // Ignored for another client than the bound one.
  void activate(platform::TextClient& client);
  void deactivate(platform::TextClient& client);
  // Ends the composition of the active document through the session operation `end`.
  void endComposition(platform::TextClient& client,
                      void (TolvaneDocumentSession::*end)(platform::TextClient&));
  void close();

 private:
  // The libraries and the catalog's files catch up with what changed while inactive.
  void refreshLibraries();
  void installFirstSession(platform::TextClient& client);

  ControllerParts& parts_;
};

}  // namespace tolvane::frontend
