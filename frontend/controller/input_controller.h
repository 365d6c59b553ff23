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
// The controller is a facade: the event path, activation, schema switching, session
// installation, the candidate panel, the menus and the notifications each have a collaborator
// (controller_parts.h) that does the work.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "catalog/settings/settings_document.h"
#include "frontend/controller/controller_document.h"
#include "frontend/controller/controller_services.h"
#include "frontend/panel/candidate_panel.h"
#include "platform/input_method_server.h"

namespace tolvane::frontend {

struct ControllerParts;

// Local notification of a change of the screens' arrangement or resolution.
inline constexpr char kDisplayChangedNotification[] = "TolvaneDisplayChanged";
inline constexpr char kRimeStateChangedNotification[] = "TolvaneRimeStateChanged";
inline constexpr char kExternalSettingsChangedDistributed[] = "org.tolvane.SettingsChanged";

class TolvaneInputController : public platform::InputController {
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
  void cancelRecentSwitch();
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
  void chooseScheme(const std::string& name);

  // Repaints the candidate panel from the session.
  void refreshPanel();
  bool candidatePanelVisible() const;

  // The installed schema and session.
  const std::string& schemeName() const;
  const SessionPointer& session() const;

 private:
  std::unique_ptr<ControllerParts> parts_;
};

}  // namespace tolvane::frontend
