/*
 * Passes calls from the input-method server, the candidate window, the notifications and the user
 * commands on to the collaborators held in one ControllerParts. The schema name and session are
 * read from the shared document there, so the answers follow whatever is installed at the moment.
 * Little is decided here beyond main-thread checks, the client test for caret moves and the empty
 * text without a session. The order of steps matters in the destructor, which silences callbacks
 * before the parts go away.
 */
#include "frontend/controller/input_controller.h"

#include <utility>

#include "frontend/controller/controller_parts.h"
#include "frontend/session/document_session.h"
#include "platform/dispatch.h"

namespace tolvane::frontend {
namespace {

constexpr char kMainThreadMessage[] = "The input controller belongs to the main thread";

}  // namespace

TolvaneInputController::TolvaneInputController(std::shared_ptr<CandidatePanelWindow> panel,
                                               ControllerServices services) {
  // Checked before the parts are built, because building them already registers observers.
  platform::AssertMainThread(kMainThreadMessage);
  // The parts receive *this while parts_ is still null, so no collaborator's constructor may call
  // a controller method that goes through parts_.
  parts_ = std::make_unique<ControllerParts>(*this, std::move(panel), std::move(services));
}

TolvaneInputController::~TolvaneInputController() {
  // Notifications stop first, so that none arrives while the steps below take the parts down.
  parts_->notifications.stop();
  TLClearActiveCandidateController(&parts_->menus);
  parts_->menus.releaseHandle();
  // Expires the weak pointers of queued blocks now. Members are destroyed in reverse order and
  // alive is declared before the collaborators, so without this reset the flag would still look
  // alive while they are being destroyed.
  parts_->alive.reset();
  parts_->panel.endMenuPreview();
  parts_->panel.presenter().deactivate();
}

bool TolvaneInputController::handleEvent(const platform::KeyEvent& event,
                                         platform::TextClient& client) {
  platform::AssertMainThread(kMainThreadMessage);
  return parts_->keys.handleEvent(event, client);
}

void TolvaneInputController::activateServer(platform::TextClient& client) {
  platform::AssertMainThread(kMainThreadMessage);
  parts_->activation.activate(client);
}

void TolvaneInputController::deactivateServer(platform::TextClient& client) {
  platform::AssertMainThread(kMainThreadMessage);
  parts_->activation.deactivate(client);
}

void TolvaneInputController::commitComposition(platform::TextClient& client) {
  platform::AssertMainThread(kMainThreadMessage);
  // Shares endComposition with resetComposition; the session method handed over is the only
  // difference between the two.
  parts_->activation.endComposition(client, &TolvaneDocumentSession::commitRaw);
}

void TolvaneInputController::resetComposition(platform::TextClient& client) {
  platform::AssertMainThread(kMainThreadMessage);
  parts_->activation.endComposition(client, &TolvaneDocumentSession::discardComposition);
}

void TolvaneInputController::caretRectChanged(platform::TextClient& client) {
  // A caret report from a client this document does not serve must not repaint its panel.
  if (parts_->document.serves(client))
    parts_->panel.refreshPanel();
}

void TolvaneInputController::menuItemActivated(std::string_view key, platform::TextClient& client) {
  parts_->menus.menuItemActivated(key, client);
}

void TolvaneInputController::inputControllerWillClose() {
  platform::AssertMainThread(kMainThreadMessage);
  // Closing leaves parts_ in place until the destructor, so a call that arrives in between still
  // finds the collaborators.
  parts_->activation.close();
}

std::u16string TolvaneInputController::composedString() const {
  // A document may have no session yet, for example before any schema is ready; the text is then
  // empty.
  return session() ? session()->inlinePreedit() : u"";
}

std::u16string TolvaneInputController::originalString() const {
  return session() ? session()->raw() : u"";
}

void TolvaneInputController::selectCandidate(std::uint64_t contentRevision, std::size_t index) {
  platform::AssertMainThread(kMainThreadMessage);
  parts_->panel.selectCandidate(contentRevision, index);
}

void TolvaneInputController::pageCandidate(std::uint64_t contentRevision, bool backward) {
  platform::AssertMainThread(kMainThreadMessage);
  parts_->panel.pageCandidate(contentRevision, backward);
}

// The arguments stand in the opposite order to selectCandidate, and the revision is the session's,
// not the panel content's. Both are plain integers, so the compiler would not notice a swap.
void TolvaneInputController::deleteRimeCandidateLearning(std::size_t index,
                                                         std::uint64_t revision) {
  parts_->menus.deleteRimeCandidateLearning(index, revision);
}

bool TolvaneInputController::candidateWheel(const CandidateScrollEvent& event) {
  return parts_->panel.candidateWheel(event);
}

bool TolvaneInputController::candidateContextMenu(const CandidatePointerEvent& event) {
  return parts_->panel.candidateContextMenu(event);
}

bool TolvaneInputController::candidateCycle(const CandidatePointerEvent& event) {
  return parts_->panel.candidateCycle(event);
}

void TolvaneInputController::skinLibraryChanged() {
  parts_->notifications.skinLibraryChanged();
}

void TolvaneInputController::displayChanged() {
  parts_->notifications.displayChanged();
}

void TolvaneInputController::fontLibraryChanged() {
  parts_->notifications.fontLibraryChanged();
}

void TolvaneInputController::lexiconReloaded(const nlohmann::json& userInfo) {
  parts_->notifications.lexiconReloaded(userInfo);
}

void TolvaneInputController::settingsChanged() {
  parts_->notifications.settingsChanged();
}

void TolvaneInputController::externalSettingsChanged() {
  parts_->notifications.externalSettingsChanged();
}

bool TolvaneInputController::canChangeScheme() const {
  return parts_->switcher.canChangeScheme();
}

// Returns null when the schema cannot be made now. Nothing is installed by this step, so a caller
// can give up while the old session is still in place.
SessionPointer TolvaneInputController::prepareScheme(const std::string& name) {
  return parts_->installer.prepareScheme(name);
}

void TolvaneInputController::installScheme(const std::string& name) {
  parts_->installer.installScheme(name);
}

void TolvaneInputController::installPreparedScheme(const std::string& name,
                                                   const SessionPointer& session) {
  parts_->installer.installPreparedScheme(name, session);
}

// Answers false at once when the session may not be replaced, whereas queueSchemeSwitch can keep
// the request for later.
bool TolvaneInputController::selectPreparedScheme(const std::string& name) {
  return parts_->switcher.selectPreparedScheme(name);
}

void TolvaneInputController::queueSchemeSwitch(const std::string& name, bool requiresPrevious) {
  parts_->switcher.queueSchemeSwitch(name, requiresPrevious);
}

void TolvaneInputController::finishRecentSwitch() {
  parts_->switcher.finishRecentSwitch();
}

void TolvaneInputController::cancelRecentSwitch() {
  parts_->switcher.cancelRecentSwitch();
}

void TolvaneInputController::applyPendingScheme() {
  parts_->switcher.applyPendingScheme();
}

catalog::InputOptions TolvaneInputController::sessionOptions() const {
  return parts_->installer.sessionOptions();
}

void TolvaneInputController::chooseRecentScheme() {
  parts_->switcher.chooseRecentScheme();
}

void TolvaneInputController::toggleScheme() {
  parts_->switcher.toggleScheme();
}

void TolvaneInputController::toggleLanguage() {
  parts_->switcher.toggleLanguage();
}

// Handled by the keys collaborator, unlike the schema and language toggles, which go to the
// switcher.
void TolvaneInputController::toggleCharacterSet() {
  parts_->keys.toggleCharacterSet();
}

void TolvaneInputController::addUserWord() {
  parts_->menus.addUserWord();
}

void TolvaneInputController::chooseScheme(const std::string& name) {
  parts_->switcher.chooseScheme(name);
}

void TolvaneInputController::refreshPanel() {
  parts_->panel.refreshPanel();
}

bool TolvaneInputController::candidatePanelVisible() const {
  return parts_->panel.candidatePanelVisible();
}

const std::string& TolvaneInputController::schemeName() const {
  return parts_->document.schemeName;
}

// The reference is to the document's own pointer and changes with the next installation. Copy it
// to keep the old session alive across a switch.
const SessionPointer& TolvaneInputController::session() const {
  return parts_->document.session;
}

}  // namespace tolvane::frontend
