// The controller's side of the desktop's input menu: publishing it for the document and
// performing the item the user chose.

#include <exception>

#include "frontend/controller/input_controller.h"
#include "frontend/menus/system_menu.h"
#include "frontend/rime_session/rime_session.h"
#include "frontend/rime_session/rime_switch_menu.h"
#include "platform/system_beep.h"
#include "rime/rime_bridge.h"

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

void TolvaneInputController::populateRimeSwitches(Menu& menu) {
  TLPopulateRimeSwitches(menu, session_, rime::TLRimeReady());
}

void TolvaneInputController::deleteRimeCandidateLearning(std::size_t index,
                                                         std::uint64_t revision) {
  auto rime = std::dynamic_pointer_cast<TolvaneRimeSession>(session_);
  if (!rime || !documentClient_ || !presenter_->panel().isVisible())
    return;
  rime->cancelModifierGesture();
  if (!rime->requestCandidateDeletion(index, revision, *documentClient_))
    platform::SystemBeep();
  refreshPanel();
}

void TolvaneInputController::chooseRimeOption(const RimeSwitchChoice& choice) {
  TLChooseRimeOption(
      choice, session_, documentClient_,
      [this](const std::string& title, const std::string& message) { alert(title, message); });
  refreshPanel();
}

}  // namespace tolvane::frontend
