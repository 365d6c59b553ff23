#include "frontend/controller/input_controller.h"

#include <utility>

#include "catalog/schema_catalog/schema_catalog.h"
#include "catalog/settings/catalog_text.h"
#include "catalog/settings/shortcut_rules.h"
#include "fonts/library/font_library.h"
#include "frontend/controller/controller_support.h"
#include "frontend/menus/menu_actions.h"
#include "frontend/menus/menu_environment.h"
#include "frontend/menus/system_menu.h"
#include "frontend/notice/input_notice.h"
#include "frontend/panel/candidate_snapshot.h"
#include "frontend/sentence_session/sentence_session.h"
#include "frontend/session/document_session.h"
#include "platform/dispatch.h"
#include "platform/distributed_notification_center.h"
#include "platform/key_trace.h"
#include "platform/system_beep.h"
#include "platform/system_log.h"
#include "platform/user_notices.h"
#include "skins/library/skin_library_watch.h"

namespace tolvane::frontend {
namespace {

constexpr char kMainThreadMessage[] = "The input controller belongs to the main thread";

}  // namespace

TolvaneInputController::TolvaneInputController(std::shared_ptr<CandidatePanelWindow> panel,
                                               ControllerServices services)
    : services_(std::move(services)),
      anchor_(std::make_shared<TolvaneInputController*>(this)),
      menuHandle_(this, [](MenuTarget*) {}),
      inputNotice_(std::make_unique<TLInputNotice>()) {
  platform::AssertMainThread(kMainThreadMessage);
  makePresenter(std::move(panel));
  observeNotifications();
}

TolvaneInputController::~TolvaneInputController() {
  observers_.clear();
  TLClearActiveCandidateController(this);
  menuHandle_.reset();
  anchor_.reset();
  endMenuPreview();
  presenter_->deactivate();
}

void TolvaneInputController::makePresenter(std::shared_ptr<CandidatePanelWindow> panel) {
  std::weak_ptr<TolvaneInputController*> weak = anchor_;
  auto with = [weak](auto work) {
    return [weak, work](auto&&... arguments) {
      const auto anchor = weak.lock();
      if (anchor)
        return work(**anchor, arguments...);
      return decltype(work(**anchor, arguments...))();
    };
  };
  CandidatePanelServices services = services_.panel;
  if (!services.settings) {
    services.settings = [](std::string_view name) {
      auto* catalog = ControllerCatalog();
      return catalog ? TLCandidateDisplaySettings(*catalog, name) : CandidateDisplaySettings{};
    };
  }
  services.sessionKind =
      with([](TolvaneInputController& controller, const TolvaneDocumentSession& session) {
        if (dynamic_cast<const TolvaneSentenceSession*>(&session))
          return CandidateSessionKind::sentence;
        auto* catalog = ControllerCatalog();
        const bool rime = &session == controller.session_.get() && catalog &&
                          catalog->isRime(controller.schemeName_);
        return rime ? CandidateSessionKind::rime : CandidateSessionKind::table;
      });
  services.refreshPanel =
      with([](TolvaneInputController& controller) { controller.refreshPanel(); });
  services.selectCandidate =
      with([](TolvaneInputController& controller, std::size_t index, std::uint64_t revision) {
        controller.selectCandidate(revision, index);
      });
  services.changePage =
      with([](TolvaneInputController& controller, bool backward, std::uint64_t revision) {
        controller.pageCandidate(revision, backward);
      });
  services.cancelRecentSwitch =
      with([](TolvaneInputController& controller) { controller.cancelRecentSwitch(); });
  services.commitFontSize = [](double size) {
    auto* catalog = ControllerCatalog();
    platform::Error error;
    return catalog && catalog->commitChanges(nlohmann::json{{"fontSize", size}}, &error);
  };
  if (auto* window = dynamic_cast<TolvaneCandidatePanel*>(panel.get())) {
    window->wheelHandler =
        with([](TolvaneInputController& controller, const CandidateScrollEvent& event) {
          return controller.candidateWheel(event);
        });
    window->contextHandler =
        with([](TolvaneInputController& controller, const CandidatePointerEvent& event) {
          return controller.candidateContextMenu(event);
        });
    window->cycleHandler =
        with([](TolvaneInputController& controller, const CandidatePointerEvent& event) {
          return controller.candidateCycle(event);
        });
    window->candidateHandler =
        with([](TolvaneInputController& controller, const TolvaneCandidateButton& button) {
          controller.presenter_->candidateButtonPressed(button);
        });
  }
  presenter_ = std::make_unique<CandidatePanelPresenter>(std::move(panel), std::move(services));
}

void TolvaneInputController::observeNotifications() {
  std::weak_ptr<TolvaneInputController*> weak = anchor_;
  auto on = [weak](void (TolvaneInputController::*handler)()) {
    return [weak, handler](const platform::Notification&) {
      if (auto anchor = weak.lock())
        ((*anchor)->*handler)();
    };
  };
  auto& center = platform::NotificationCenter::Default();
  observers_.push_back(center.AddObserver(kDisplayChangedNotification, nullptr,
                                          on(&TolvaneInputController::displayChanged)));
  skin::TLObserveSkinLibrary();
  observers_.push_back(center.AddObserver(skin::TLSkinLibraryDidChangeNotification, nullptr,
                                          on(&TolvaneInputController::skinLibraryChanged)));
  fonts::TLObserveFontLibrary();
  observers_.push_back(center.AddObserver(fonts::TLFontLibraryDidChangeNotification, nullptr,
                                          on(&TolvaneInputController::fontLibraryChanged)));
  observers_.push_back(center.AddObserver(catalog::kSettingsChangedNotification, nullptr,
                                          on(&TolvaneInputController::settingsChanged)));
  observers_.push_back(center.AddObserver(kRimeStateChangedNotification, nullptr,
                                          on(&TolvaneInputController::settingsChanged)));
  observers_.push_back(center.AddObserver(catalog::kLexiconReloadedNotification, nullptr,
                                          [weak](const platform::Notification& notification) {
                                            if (auto anchor = weak.lock())
                                              (*anchor)->lexiconReloaded(notification.userInfo);
                                          }));
  observers_.push_back(platform::DistributedNotificationCenter::Default().AddObserver(
      kExternalSettingsChangedDistributed, "", [weak](const platform::DistributedNotification&) {
        if (auto anchor = weak.lock())
          (*anchor)->externalSettingsChanged();
      }));
}

// The event path: held shortcut keys, the queued switch, the catalog's selection, the action
// shortcuts, then the session.
bool TolvaneInputController::handleEvent(const platform::KeyEvent& event,
                                         platform::TextClient& client) {
  platform::AssertMainThread(kMainThreadMessage);
  if (!documentActive_ || &client != documentClient_)
    return false;
  if (shortcutKeys_.filter(event) == ShortcutKeyLifecycle::Verdict::kConsume) {
    const platform::KeyTraceStep trace("held back: its key-down was a shortcut", "");
    return true;
  }
  const bool keyDown = event.type == platform::KeyEventType::kKeyDown;
  if (keyDown)
    cancelRecentSwitch();
  if (keyDown || event.type == platform::KeyEventType::kFlagsChanged)
    applyPendingScheme();
  if (keyDown && performShortcut(event))
    return true;
  return handSessionEvent(event, client);
}

bool TolvaneInputController::performShortcut(const platform::KeyEvent& event) {
  auto* catalog = ControllerCatalog();
  if (!catalog)
    return false;
  const bool rime = catalog->isRime(schemeName_);
  const catalog::SettingsDocument& shortcuts = catalog->shortcuts();
  for (std::string_view action : catalog::kShortcutActions) {
    if (rime && action != "recent")
      continue;
    const auto binding = shortcuts.find(std::string(action));
    if (binding == shortcuts.end() || !TLShortcutMatches(event, *binding))
      continue;
    shortcutKeys_.hold(event);
    const platform::KeyTraceStep trace("shortcut", action);
    if (session_)
      session_->cancelModifierGesture();
    if (!event.isRepeat)
      performAction(action);
    return true;
  }
  return false;
}

void TolvaneInputController::performAction(std::string_view action) {
  if (action == "addWord")
    addUserWord();
  else if (action == "language")
    toggleLanguage();
  else if (action == "sentence")
    toggleScheme();
  else if (action == "recent")
    chooseRecentScheme();
  else if (action == "charset")
    toggleCharacterSet();
}

bool TolvaneInputController::handSessionEvent(const platform::KeyEvent& event,
                                              platform::TextClient& client) {
  platform::KeyTraceStep trace("session",
                               session_ ? std::string_view(schemeName_) : std::string_view("none"));
  try {
    const bool consumed = session_ && session_->handleEvent(event, client);
    trace.setOutcome(consumed ? "consumed" : "declined");
    refreshPanelAfterKey();
    showNotices();
    return consumed;
  } catch (...) {
    platform::LogCaughtException("Tolvane: the session failed on a key");
    trace.setOutcome("failed");
    platform::SystemBeep();
    return true;
  }
}

void TolvaneInputController::showNotices(std::optional<std::string> first) {
  std::vector<std::string> notices = platform::TakeUserNotices();
  if (first)
    notices.insert(notices.begin(), std::move(*first));
  std::string text;
  for (const std::string& notice : notices)
    text += (text.empty() ? "" : "\n") + notice;
  if (!text.empty())
    inputNotice_->showMessage(text);
}

void TolvaneInputController::toggleCharacterSet() {
  auto* catalog = ControllerCatalog();
  if (!catalog)
    return platform::SystemBeep();
  const char* key = CharacterSetKey(session_);
  const std::string current = TextMember(catalog->settingsSnapshot(), key);
  const std::string next =
      current == kCommonCharactersName ? kAllCharactersName : kCommonCharactersName;
  platform::Error error;
  if (!catalog->commitChanges(nlohmann::json{{key, next}}, &error))
    platform::SystemBeep();
}

// The menu's "加词" action: the selected word when nothing is typed, and the recent commits.
void TolvaneInputController::addUserWord() {
  TLPerformMenuAction(*this, ActionItem("加词", MenuAction::kAddUserWord, "addWord"));
}

void TolvaneInputController::activateServer(platform::TextClient& client) {
  platform::AssertMainThread(kMainThreadMessage);
  if (documentClient_ && &client != documentClient_)
    return;
  documentActive_ = true;
  TLSetActiveCandidateController(menuHandle_);
  skin::TLRequestSkinLibraryRefresh();
  fonts::TLRequestFontLibraryRefresh();
  if (auto* catalog = ControllerCatalog()) {
    catalog->refreshNativeSchemas();
    catalog->refreshUserLexicons();
    if (!pendingRimeSelection_.empty() && catalog->saveSelection(pendingRimeSelection_))
      pendingRimeSelection_.clear();
    showNotices(catalog->takeSettingsNotice());
  }
  if (!session_)
    installFirstSession(client);
  if (session_)
    session_->activate(client);
  finishRecentSwitch();
  applyPendingScheme();
  refreshPanel();
  publishInputMenu();
}

void TolvaneInputController::installFirstSession(platform::TextClient& client) {
  documentClient_ = &client;
  if (auto* catalog = ControllerCatalog())
    installScheme(catalog->selectedName());
  if (!session_)
    installFallbackSession();
}

void TolvaneInputController::installFallbackSession() {
  auto* catalog = ControllerCatalog();
  if (!catalog)
    return;
  const std::string candidates[] = {catalog->lastOrdinaryName(), catalog::kDefaultSchemaName};
  for (const std::string& name : candidates) {
    installScheme(name);
    if (session_)
      return;
  }
}

void TolvaneInputController::deactivateServer(platform::TextClient& client) {
  platform::AssertMainThread(kMainThreadMessage);
  if (!documentActive_ || &client != documentClient_)
    return;
  // A submenu of the desktop's input menu is our own pop-up, which takes the keyboard while it
  // is shown: the document loses its focus to the menu that serves it, and stays active so
  // that the menu's choices (a schema among them) still act on it.
  if (TLSystemMenuPresenter::shared().presenting())
    return;
  documentActive_ = false;
  TLClearActiveCandidateController(this);
  endMenuPreview();
  shortcutKeys_.clear();
  presenter_->deactivate();
  if (session_)
    session_->deactivate(client);
}

void TolvaneInputController::commitComposition(platform::TextClient& client) {
  endComposition(client, &TolvaneDocumentSession::commitRaw);
}

void TolvaneInputController::resetComposition(platform::TextClient& client) {
  endComposition(client, &TolvaneDocumentSession::discardComposition);
}

void TolvaneInputController::endComposition(
    platform::TextClient& client, void (TolvaneDocumentSession::*end)(platform::TextClient&)) {
  platform::AssertMainThread(kMainThreadMessage);
  if (!documentActive_ || &client != documentClient_ || !session_)
    return;
  try {
    (session_.get()->*end)(client);
  } catch (...) {
    platform::LogCaughtException("Tolvane: the session failed to end its composition");
    platform::SystemBeep();
  }
  refreshPanel();
}

void TolvaneInputController::caretRectChanged(platform::TextClient& client) {
  if (documentActive_ && &client == documentClient_)
    refreshPanel();
}

void TolvaneInputController::inputControllerWillClose() {
  platform::AssertMainThread(kMainThreadMessage);
  ++schemeRequestGeneration_;
  cancelRecentSwitch();
  menuHandle_.reset();
  documentActive_ = false;
  TLClearActiveCandidateController(this);
  endMenuPreview();
  presenter_->deactivate();
  if (auto* sentence = AsSentenceSession(session_))
    sentence->closeDocument();
  else if (session_ && documentClient_)
    session_->markRetired(*documentClient_);
}

MenuSessionState TolvaneInputController::sessionState() const {
  MenuSessionState state;
  if (!session_)
    return state;
  state.installed = true;
  state.active = session_->active();
  state.blocked = session_->blocked();
  state.sentence = AsSentenceSession(session_) != nullptr;
  state.raw = session_->raw();
  state.recentCommittedText = session_->recentCommittedText();
  return state;
}

void TolvaneInputController::cancelModifierGesture() {
  if (session_)
    session_->cancelModifierGesture();
}

std::u16string TolvaneInputController::composedString() const {
  return session_ ? session_->inlinePreedit() : u"";
}

std::u16string TolvaneInputController::originalString() const {
  return session_ ? session_->raw() : u"";
}

bool TolvaneInputController::showsContent(std::uint64_t contentRevision) const {
  return session_ && session_->candidateContentRevisionForScheme(schemeName_) == contentRevision;
}

void TolvaneInputController::selectCandidate(std::uint64_t contentRevision, std::size_t index) {
  platform::AssertMainThread(kMainThreadMessage);
  if (!session_ || !documentClient_ || session_->candidateStrings().empty() ||
      !showsContent(contentRevision))
    return;
  cancelRecentSwitch();
  try {
    session_->selectCandidate(index, session_->revision(), *documentClient_);
    refreshPanel();
  } catch (...) {
    platform::LogCaughtException("Tolvane: the session failed to take a candidate");
    platform::SystemBeep();
  }
}

void TolvaneInputController::pageCandidate(std::uint64_t contentRevision, bool backward) {
  platform::AssertMainThread(kMainThreadMessage);
  if (!session_ || !documentClient_ || !showsContent(contentRevision))
    return;
  cancelRecentSwitch();
  try {
    session_->changePageBackward(backward, session_->revision(), *documentClient_);
    refreshPanel();
  } catch (...) {
    platform::LogCaughtException("Tolvane: the session failed to turn the page");
    platform::SystemBeep();
  }
}

void TolvaneInputController::skinLibraryChanged() {
  presenter_->resetSkinPreparation();
  refreshPanel();
}

void TolvaneInputController::displayChanged() {
  if (documentActive_ && candidatePanelVisible())
    refreshPanel();
}

void TolvaneInputController::fontLibraryChanged() {
  refreshPanel();
}

void TolvaneInputController::lexiconReloaded(const nlohmann::json& userInfo) {
  auto* catalog = ControllerCatalog();
  if (!catalog || !session_ || !userInfo.is_object())
    return;
  const std::string schema = TextMember(userInfo, "schema");
  if (schema != schemeName_ || catalog->isRime(schemeName_) || AsSentenceSession(session_))
    return;
  if (userInfo.contains("error") && userInfo["error"].is_string()) {
    session_->reportAdjustmentError(userInfo["error"].get<std::string>());
  } else {
    const std::string code = TextMember(userInfo, "code");
    session_->replaceSchema(catalog->schema(schemeName_), catalog::U16(code));
    appliedLexiconGeneration_ = catalog->lexiconGeneration(schemeName_);
  }
  refreshPanel();
}

void TolvaneInputController::settingsChanged() {
  if (switchingRecent_)
    return;
  characterSetFromOptions();
  refreshPanel();
  if (documentActive_)
    publishInputMenu();
}

void TolvaneInputController::externalSettingsChanged() {
  pendingRimeSelection_.clear();
  if (auto* catalog = ControllerCatalog())
    catalog->reloadPreferences();
  settingsChanged();
}

void TolvaneInputController::characterSetFromOptions() {
  auto* catalog = ControllerCatalog();
  if (!session_ || !catalog)
    return;
  session_->setCharacterSetName(TextMember(catalog->inputOptions(), CharacterSetKey(session_)));
}

// Alerts go through the menus' services, after the key or click that caused them is answered.
void TolvaneInputController::alert(std::string title, std::string message) {
  platform::AsyncMain([title = std::move(title), message = std::move(message)] {
    if (const auto& show = TLMenuServices().alert)
      show(title, message);
  });
}

bool TolvaneInputController::isCurrent(const SessionPointer& session) const {
  return session && session == session_;
}

}  // namespace tolvane::frontend
