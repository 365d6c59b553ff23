/*
 * Lets menus act on the document without knowing the controller: each MenuTarget call is passed to
 * the document's session, the switcher or the panel. Menus hold only a weak handle to this object,
 * which releaseHandle() expires. The input menu is built from the current state whenever it is
 * published, and built again when one of its items is activated. Actions the controller starts
 * itself, such as adding a word, go through the same menu action path as a click.
 */
#include "frontend/controller/controller_menus.h"

#include <utility>

#include "frontend/controller/controller_parts.h"
#include "frontend/controller/controller_support.h"
#include "frontend/controller/input_controller.h"
#include "frontend/menus/menu_actions.h"
#include "frontend/menus/menu_environment.h"
#include "frontend/menus/system_menu.h"
#include "frontend/rime_session/rime_session.h"
#include "frontend/rime_session/rime_switch_menu.h"
#include "frontend/sentence_session/sentence_session.h"
#include "frontend/session/document_session.h"
#include "platform/dispatch.h"
#include "platform/system_log.h"
#include "rime/rime_bridge.h"

namespace tolvane::frontend {

void AlertLater(std::string title, std::string message) {
  platform::AsyncMain([title = std::move(title), message = std::move(message)] {
    // The alert service is looked up when the queued task runs, not when it is queued; if none is
    // set by then, the message is dropped.
    if (const auto& show = TLMenuServices().alert)
      show(title, message);
  });
}

// The handle owns nothing: its deleter does nothing, because the object's lifetime belongs to its
// holder. It exists so that weak pointers can be made from it and expire together when it is
// reset.
ControllerMenus::ControllerMenus(ControllerParts& parts)
    : parts_(parts), handle_(this, [](MenuTarget*) {}) {}

// The menu is an extra: typing never depends on it, so a menu that cannot be built is skipped.
void ControllerMenus::publishInputMenu() {
  // Until the first activation binds a client there is nowhere to publish the menu.
  if (!parts_.document.client)
    return;
  try {
    const SystemMenu menu = TLSystemMenuFor(*this);
    if (menu.menu)
      parts_.document.client->publishInputMenu(TLInputMenuFromSystemMenu(*menu.menu));
  } catch (...) {
    platform::LogCaughtException("Tolvane: the input menu could not be built");
  }
}

void ControllerMenus::menuItemActivated(std::string_view key, platform::TextClient& client) {
  // Also rejects items that arrive before any client is bound, since a reference's address never
  // equals null.
  if (&client != parts_.document.client)
    return;
  // The menu is built afresh, so the item acts on the state of this moment.
  TLPerformSystemMenuCommand(TLSystemMenuFor(*this), key);
  // The command may have changed what the menu shows, such as the chosen schema, so the menu is
  // published again.
  publishInputMenu();
}

void ControllerMenus::addUserWord() {
  TLPerformMenuAction(*this, ActionItem("加词", MenuAction::kAddUserWord, "addWord"));
}

void ControllerMenus::deleteRimeCandidateLearning(std::size_t index, std::uint64_t revision) {
  MenuItem item = ActionItem("", MenuAction::kDeleteRimeCandidateLearning, "delete-candidate");
  // The session travels with the index and revision, the same values that isInstalledRimeSession()
  // and requestRimeCandidateDeletion() take, so a request can be matched to the session it was
  // made for.
  item.represented = RimeCandidateDeletion{parts_.document.session, index, revision};
  TLPerformMenuAction(*this, item);
}

const std::string& ControllerMenus::schemeName() const {
  return parts_.document.schemeName;
}

MenuSessionState ControllerMenus::sessionState() const {
  MenuSessionState state;
  const SessionPointer& session = parts_.document.session;
  // With no session the state keeps its default values, and `installed` is not set.
  if (!session)
    return state;
  state.installed = true;
  state.active = session->active();
  state.blocked = session->blocked();
  state.sentence = AsSentenceSession(session) != nullptr;
  state.raw = session->raw();
  state.recentCommittedText = session->recentCommittedText();
  return state;
}

bool ControllerMenus::documentActive() const {
  return parts_.document.active;
}

platform::TextClient* ControllerMenus::documentClient() const {
  return parts_.document.client;
}

bool ControllerMenus::candidatePanelVisible() const {
  return parts_.panel.candidatePanelVisible();
}

void ControllerMenus::chooseScheme(const std::string& name) {
  parts_.switcher.chooseScheme(name);
}

void ControllerMenus::refreshPanel() {
  parts_.panel.refreshPanel();
}

void ControllerMenus::cancelRecentSwitch() {
  parts_.switcher.cancelRecentSwitch();
}

void ControllerMenus::cancelModifierGesture() {
  if (parts_.document.session)
    parts_.document.session->cancelModifierGesture();
}

void ControllerMenus::resetCandidateWheel() {
  parts_.panel.presenter().clearWheel();
}

void ControllerMenus::populateRimeSwitches(Menu& menu) {
  TLPopulateRimeSwitches(menu, parts_.document.session, rime::TLRimeReady());
}

void ControllerMenus::chooseRimeOption(const RimeSwitchChoice& choice) {
  // Messages go through AlertLater(), so an alert opens after the current menu click has been
  // answered rather than in the middle of it.
  TLChooseRimeOption(
      choice, parts_.document.session, parts_.document.client,
      [](const std::string& title, const std::string& message) { AlertLater(title, message); });
  // Refreshed whatever the outcome, as a changed option can alter the candidates on show.
  parts_.panel.refreshPanel();
}

bool ControllerMenus::undoLastLearning(std::function<void(const std::string& message)> completion) {
  TolvaneSentenceSession* sentence = AsSentenceSession(parts_.document.session);
  // On false the completion has not been taken and will not be called; on true it has been handed
  // to the session.
  if (!sentence || !sentence->canUndoLearning())
    return false;
  sentence->undoLastLearning(std::move(completion));
  return true;
}

bool ControllerMenus::isInstalledRimeSession(const std::weak_ptr<TolvaneDocumentSession>& session) {
  // An expired pointer locks to null, which isCurrent() rejects; the session must also be the very
  // one installed now, not just another Rime session.
  return parts_.document.isCurrent(session.lock()) &&
         std::dynamic_pointer_cast<TolvaneRimeSession>(parts_.document.session) != nullptr;
}

bool ControllerMenus::requestRimeCandidateDeletion(std::size_t index, std::uint64_t revision) {
  // The cast yields null for a session of another kind or none at all, and the local pointer keeps
  // the session alive throughout the request.
  auto rime = std::dynamic_pointer_cast<TolvaneRimeSession>(parts_.document.session);
  return rime && parts_.document.client &&
         rime->requestCandidateDeletion(index, revision, *parts_.document.client);
}

bool ControllerMenus::previewFromMenu(const TLSkinMenuPreview* owner,
                                      const std::optional<std::string>& name, bool builtin,
                                      skin::PreparedSkinPointer prepared) {
  return parts_.panel.previewFromMenu(owner, name, builtin, std::move(prepared));
}

void ControllerMenus::endMenuPreview() {
  parts_.panel.endMenuPreview();
}

}  // namespace tolvane::frontend
