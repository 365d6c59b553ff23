#pragma once

// The collaborators of one input controller and the document state they share. The controller
// owns one; each collaborator keeps a reference to it and reaches the others through it.

#include <memory>

#include "frontend/controller/controller_activation.h"
#include "frontend/controller/controller_document.h"
#include "frontend/controller/controller_keys.h"
#include "frontend/controller/controller_menus.h"
#include "frontend/controller/controller_notifications.h"
#include "frontend/controller/controller_panel.h"
#include "frontend/controller/controller_services.h"
#include "frontend/controller/scheme_switcher.h"
#include "frontend/controller/session_installer.h"

namespace tolvane::frontend {

class TolvaneInputController;

struct ControllerParts {
  // Builds the parts in the order below: the observers are registered last.
  ControllerParts(TolvaneInputController& owner, std::shared_ptr<CandidatePanelWindow> window,
                  ControllerServices given);

  TolvaneInputController& controller;
  ControllerServices services;
  ControllerDocument document;
  // Lets queued blocks and handlers find the parts while the controller lives.
  std::shared_ptr<ControllerParts*> anchor;
  ControllerMenus menus;
  ControllerPanel panel;
  SessionInstaller installer;
  SchemeSwitcher switcher;
  ControllerKeys keys;
  ControllerActivation activation;
  ControllerNotifications notifications;
};

// The weak handle of the parts that blocks and handlers keep.
using WeakControllerParts = std::weak_ptr<ControllerParts*>;

}  // namespace tolvane::frontend
