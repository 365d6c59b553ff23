// The controller's side of the desktop's input menu: publishing it for the document and
// performing the item the user chose.

#include <functional>
#include <string>

#include "frontend/controller/controller_support.h"
#include "frontend/controller/input_controller.h"
#include "frontend/menus/menu_actions.h"
#include "frontend/menus/system_menu.h"
#include "frontend/rime_session/rime_session.h"
#include "frontend/rime_session/rime_switch_menu.h"
#include "frontend/sentence_session/sentence_session.h"
#include "platform/system_log.h"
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
  } catch (...) {
    platform::LogCaughtException("Tolvane: the input menu could not be built");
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
  MenuItem item = ActionItem("", MenuAction::kDeleteRimeCandidateLearning, "delete-candidate");
  item.represented = RimeCandidateDeletion{session_, index, revision};
  TLPerformMenuAction(*this, item);
}

bool TolvaneInputController::isInstalledRimeSession(
    const std::weak_ptr<TolvaneDocumentSession>& session) {
  const SessionPointer offered = session.lock();
  return offered && offered == session_ &&
         std::dynamic_pointer_cast<TolvaneRimeSession>(session_) != nullptr;
}

bool TolvaneInputController::requestRimeCandidateDeletion(std::size_t index,
                                                          std::uint64_t revision) {
  auto rime = std::dynamic_pointer_cast<TolvaneRimeSession>(session_);
  return rime && documentClient_ &&
         rime->requestCandidateDeletion(index, revision, *documentClient_);
}

bool TolvaneInputController::undoLastLearning(
    std::function<void(const std::string& message)> completion) {
  TolvaneSentenceSession* sentence = AsSentenceSession(session_);
  if (!sentence || !sentence->canUndoLearning())
    return false;
  sentence->undoLastLearning(std::move(completion));
  return true;
}

void TolvaneInputController::chooseRimeOption(const RimeSwitchChoice& choice) {
  TLChooseRimeOption(
      choice, session_, documentClient_,
      [this](const std::string& title, const std::string& message) { alert(title, message); });
  refreshPanel();
}

}  // namespace tolvane::frontend
