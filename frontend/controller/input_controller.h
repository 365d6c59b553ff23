#pragma once

// The input controller of one client document: the input-method server makes one per input
// context. It owns the document's input session, its candidate panel and notice, follows the
// catalog's schema selection and options, and turns the action shortcuts into commands.
//
// A session is made only for a schema the catalog reports ready; the controller never waits for
// preparation. A schema that is not ready leaves the installed session in place, and a later key
// or activation tries again; a document that has no session yet meanwhile takes the last
// ordinary schema or "桐码单字" when one of them is ready. A switch the user asks for while
// something is typed is queued and carried out once the session may be replaced, unless the
// selection changed meanwhile.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/settings/settings_document.h"
#include "frontend/controller/controller_services.h"
#include "frontend/controller/shortcut_key_lifecycle.h"
#include "frontend/menus/menu_target.h"
#include "frontend/panel/candidate_panel.h"
#include "frontend/panel/candidate_panel_presenter.h"
#include "platform/input_method_server.h"
#include "platform/notification_center.h"
#include "platform/timer.h"

namespace tolvane::frontend {

class TolvaneDocumentSession;
class TLInputNotice;

using SessionPointer = std::shared_ptr<TolvaneDocumentSession>;

// Local notification of a change of the screens' arrangement or resolution.
inline constexpr char kDisplayChangedNotification[] = "TolvaneDisplayChanged";
inline constexpr char kRimeStateChangedNotification[] = "TolvaneRimeStateChanged";
inline constexpr char kExternalSettingsChangedDistributed[] = "org.tolvane.SettingsChanged";

// Input options whose change does not call for a new session: the character sets reach the
// session directly and the display options only repaint.
extern const std::vector<std::string_view> kSessionIndependentOptions;

class TolvaneInputController : public platform::InputController, public MenuTarget {
 public:
  // `panel` is the document's candidate window (a TolvaneCandidatePanel gets the wheel, context
  // and middle-button handlers).
  explicit TolvaneInputController(std::shared_ptr<CandidatePanelWindow> panel,
                                  ControllerServices services = {});
  ~TolvaneInputController() override;
  TolvaneInputController(const TolvaneInputController&) = delete;
  TolvaneInputController& operator=(const TolvaneInputController&) = delete;

  // platform::InputController.
  bool handleEvent(const platform::KeyEvent& event, platform::TextClient& client) override;
  void activateServer(platform::TextClient& client) override;
  void deactivateServer(platform::TextClient& client) override;
  void commitComposition(platform::TextClient& client) override;
  void resetComposition(platform::TextClient& client) override;
  void caretRectChanged(platform::TextClient& client) override;
  void menuItemActivated(std::string_view key, platform::TextClient& client) override;
  void inputControllerWillClose() override;

  // What the session composes: its inline marked text, and its raw code.
  std::u16string composedString() const;
  std::u16string originalString() const;

  // Candidate actions of the candidate window. Each quotes the content revision it was drawn
  // for; a click on content no longer shown is ignored. `index` counts on the current page.
  void selectCandidate(std::uint64_t contentRevision, std::size_t index);
  void pageCandidate(std::uint64_t contentRevision, bool backward);
  // Unlearns the Rime candidate at `index` of the page drawn for session revision `revision`,
  // while the window shows it (the menu action kDeleteRimeCandidateLearning for the installed
  // session); beeps when refused.
  void deleteRimeCandidateLearning(std::size_t index, std::uint64_t revision);
  // The gestures over the candidate window; true when consumed.
  bool candidateWheel(const CandidateScrollEvent& event);
  bool candidateContextMenu(const CandidatePointerEvent& event);
  bool candidateCycle(const CandidatePointerEvent& event);

  // Notification handlers.
  void skinLibraryChanged();
  void displayChanged();
  void fontLibraryChanged();
  void lexiconReloaded(const nlohmann::json& userInfo);
  void settingsChanged();
  void externalSettingsChanged();

  // Schema switching.
  bool canChangeScheme() const;
  SessionPointer prepareScheme(const std::string& name);
  void installScheme(const std::string& name);
  void installPreparedScheme(const std::string& name, const SessionPointer& session);
  bool selectPreparedScheme(const std::string& name);
  void queueSchemeSwitch(const std::string& name, bool requiresPrevious);
  void finishRecentSwitch();
  void cancelRecentSwitch() override;
  void applyPendingScheme();
  // The session options: the catalog's input options without the session-independent ones.
  catalog::InputOptions sessionOptions() const;

  // User commands: "recent", "sentence", "language", "charset", "addWord" and the menu's
  // schema choice.
  void chooseRecentScheme();
  void toggleScheme();
  void toggleLanguage();
  void toggleCharacterSet();
  void addUserWord();
  void chooseScheme(const std::string& name) override;

  // Repaints the candidate panel from the session.
  void refreshPanel() override;

  // MenuTarget.
  std::weak_ptr<MenuTarget> menuTargetHandle() override { return menuHandle_; }
  const std::string& schemeName() const override { return schemeName_; }
  MenuSessionState sessionState() const override;
  const SessionPointer& session() const { return session_; }
  bool documentActive() const override { return documentActive_; }
  platform::TextClient* documentClient() const override { return documentClient_; }
  bool candidatePanelVisible() const override;
  MenuTaskState& menuTasks() override { return menuTasks_; }
  void resetCandidateWheel() override { presenter_->clearWheel(); }
  void cancelModifierGesture() override;
  void populateRimeSwitches(Menu& menu) override;
  void chooseRimeOption(const RimeSwitchChoice& choice) override;
  bool undoLastLearning(std::function<void(const std::string& message)> completion) override;
  bool isInstalledRimeSession(const std::weak_ptr<TolvaneDocumentSession>& session) override;
  bool requestRimeCandidateDeletion(std::size_t index, std::uint64_t revision) override;
  bool previewFromMenu(const TLSkinMenuPreview* owner, const std::optional<std::string>& name,
                       bool builtin, skin::PreparedSkinPointer prepared) override;
  void endMenuPreview() override;

  CandidatePanelPresenter& presenter() { return *presenter_; }
  TLInputNotice& inputNotice() { return *inputNotice_; }

 private:
  // The parts of the key path.
  bool performShortcut(const platform::KeyEvent& event);
  void performAction(std::string_view action);
  bool handSessionEvent(const platform::KeyEvent& event, platform::TextClient& client);
  // Repaints the panel now, or once the keys pause (CandidatePanelServices::pauseAfterKeys).
  void refreshPanelAfterKey();
  // `first` and the waiting notices about the user's files, in one message: a newer message
  // would replace an older one still on screen.
  void showNotices(std::optional<std::string> first = std::nullopt);
  void installFirstSession(platform::TextClient& client);
  // Installs the first ready of the last ordinary schema and "桐码单字".
  void installFallbackSession();
  // Ends the composition of the active document through the session operation `end`.
  void endComposition(platform::TextClient& client,
                      void (TolvaneDocumentSession::*end)(platform::TextClient&));
  bool showsContent(std::uint64_t contentRevision) const;
  SessionPointer makeSession(const std::string& name);

  // The handler blocks an installed session receives.
  void installSessionHandlers(const SessionPointer& session, bool rimeSchema);
  bool adjustCandidate(const std::weak_ptr<TolvaneDocumentSession>& session,
                       const std::u16string& operation, const std::u16string& code,
                       const std::u16string& word);
  void performSessionAction(const std::weak_ptr<TolvaneDocumentSession>& session,
                            const std::u16string& action);
  void rimeSchemaChanged(const std::weak_ptr<TolvaneDocumentSession>& session,
                         const std::string& rimeSchemaId);

  void makePresenter(std::shared_ptr<CandidatePanelWindow> panel);
  void observeNotifications();
  void characterSetFromOptions();
  void publishInputMenu();
  void alert(std::string title, std::string message);
  bool isCurrent(const SessionPointer& session) const;

  ControllerServices services_;
  // Lets queued blocks and handlers find the controller while it lives.
  std::shared_ptr<TolvaneInputController*> anchor_;
  std::shared_ptr<MenuTarget> menuHandle_;

  std::string pendingRecentRevision_;
  std::uint64_t schemeRequestGeneration_ = 0;
  ShortcutKeyLifecycle shortcutKeys_;
  std::string pendingRimeSelection_;
  std::optional<std::string> pendingRecentName_;
  std::string pendingRecentSelection_;
  SessionPointer pendingRecentSource_;
  bool switchingRecent_ = false;
  bool pendingRequiresPrevious_ = false;
  bool documentActive_ = false;
  MenuTaskState menuTasks_;
  SessionPointer session_;
  std::string schemeName_;
  platform::TextClient* documentClient_ = nullptr;
  std::unique_ptr<CandidatePanelPresenter> presenter_;
  std::unique_ptr<TLInputNotice> inputNotice_;
  // The live preview of a skin menu.
  const TLSkinMenuPreview* menuPreviewOwner_ = nullptr;
  std::unique_ptr<CandidateSkinView> menuPreviewView_;
  catalog::InputOptions appliedInputOptions_ = nlohmann::json::object();
  std::uint64_t appliedLexiconGeneration_ = 0;
  std::vector<platform::ObserverToken> observers_;
};

}  // namespace tolvane::frontend
