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
  // Held weakly by queued blocks and handlers, which touch the parts only while it lives.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  ControllerMenus menus;
  ControllerPanel panel;
  SessionInstaller installer;
  SchemeSwitcher switcher;
  ControllerKeys keys;
  ControllerActivation activation;
  ControllerNotifications notifications;
};

}  // namespace tolvane::frontend
