/*
 * Builds the collaborators of one controller in declaration order, handing each the whole struct
 * while later members are still unconstructed, so a constructor must not use those yet.
 */
#include "frontend/controller/controller_parts.h"

#include <utility>

namespace tolvane::frontend {

ControllerParts::ControllerParts(TolvaneInputController& owner,
                                 std::shared_ptr<CandidatePanelWindow> window,
                                 ControllerServices given)
    : controller(owner),
      services(std::move(given)),
      menus(*this),
      panel(*this, std::move(window)),
      installer(*this),
      switcher(*this),
      keys(*this),
      activation(*this),
      notifications(*this) {}

}  // namespace tolvane::frontend
