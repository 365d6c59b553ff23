// The controller's side of the desktop's input menu: publishing it for the document and
// performing the item the user chose.

#include <exception>

#include "frontend/controller/input_controller.h"
#include "frontend/menus/system_menu.h"

namespace tolvane::frontend {

// The menu is an extra: typing never depends on it, so a menu that cannot be built is skipped.
void TolvaneInputController::publishInputMenu() {
  if (!documentClient_)
    return;
  try {
    const SystemMenu menu = TLSystemMenuFor(*this);
    if (menu.menu)
      documentClient_->publishInputMenu(TLInputMenuFromSystemMenu(*menu.menu));
  } catch (const std::exception&) {
  }
}

void TolvaneInputController::menuItemActivated(std::string_view key, platform::TextClient& client) {
  if (&client != documentClient_)
    return;
  // The menu is built afresh, so the item acts on the state of this moment.
  TLPerformSystemMenuCommand(TLSystemMenuFor(*this), key);
  publishInputMenu();
}

// The switches of a Rime schema come with the Rime session; until then the submenu stays empty
// and no switch can be chosen.
void TolvaneInputController::populateRimeSwitches(Menu&) {}
void TolvaneInputController::chooseRimeOption(const RimeSwitchChoice&) {}

}  // namespace tolvane::frontend
