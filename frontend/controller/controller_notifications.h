#pragma once

// The controller's reactions to the program's notifications: settings, lexicon, skin, font and
// display changes. Observing starts on construction and ends with stop() or destruction.

#include <vector>

#include "catalog/settings/settings_document.h"
#include "platform/notification_center.h"

namespace tolvane::frontend {

struct ControllerParts;

class ControllerNotifications {
 public:
  explicit ControllerNotifications(ControllerParts& parts);

  void stop() { observers_.clear(); }

  void skinLibraryChanged();
  void displayChanged();
  void fontLibraryChanged();
  void lexiconReloaded(const nlohmann::json& userInfo);
  void settingsChanged();
  void externalSettingsChanged();

 private:
  void observe();
  void characterSetFromOptions();

  ControllerParts& parts_;
  std::vector<platform::ObserverToken> observers_;
};

}  // namespace tolvane::frontend
