/*
 * Decides when the document's schema may change and carries the change out through the session
 * installer and the catalog. A direct request switches at once or is refused, while a queued one
 * is stored with the session, selection and revision it was made under and is retried by
 * finishRecentSwitch until it runs or goes stale. In the other direction, applyPendingScheme
 * brings the document into line with the catalog's selection. A request counter lets a Rime
 * deployment that ends late see that a newer request has replaced it.
 */
#include "frontend/controller/scheme_switcher.h"

#include "catalog/schema_catalog/schema_catalog.h"
#include "frontend/controller/controller_parts.h"
#include "frontend/controller/controller_support.h"
#include "frontend/sentence_session/sentence_session.h"
#include "frontend/session/document_session.h"
#include "platform/system_beep.h"
#include "rime/rime_bridge.h"
#include "rime/rime_schema_catalog.h"

namespace tolvane::frontend {
namespace {

constexpr char kSwitchFailedTitle[] = "未能切换方案";
constexpr char kCannotPrepareTitle[] = "暂时无法准备方案";
constexpr char kPreparationFailedTitle[] = "方案准备失败";
constexpr char kSentenceToggleFromWubi[] = "五笔86";
constexpr char kWubiSentence[] = "五笔86整句";
constexpr char kSentenceDefault[] = "桐整句";

// Gives an alert some text when the failure came without a message of its own.
std::string orRimeStatus(const std::string& message) {
  return message.empty() ? rime::TLRimeStatus() : message;
}

}  // namespace

// Drops the queued switch and outdates any deployment still running, whose callback compares its
// own number with the counter.
std::uint64_t SchemeSwitcher::startRequest() {
  const std::uint64_t generation = ++schemeRequestGeneration_;
  cancelRecentSwitch();
  return generation;
}

bool SchemeSwitcher::canChangeScheme() const {
  const ControllerDocument& document = parts_.document;
  if (!document.active || !document.client)
    return false;
  // With no session there is no typed text to lose, so an active document with a client may take
  // any schema.
  if (!document.session)
    return true;
  const SessionPointer& session = document.session;
  if (!session->raw().empty() || session->compositionMenuActive() || session->blocked())
    return false;
  const auto* sentence = AsSentenceSession(session);
  return !sentence || sentence->idle();
}

void SchemeSwitcher::applyPendingScheme() {
  auto* catalog = ControllerCatalog();
  SessionInstaller& installer = parts_.installer;
  if (!catalog || installer.rimeSelectionPending() || !canChangeScheme())
    return;
  const std::string selected = catalog->selectedName();
  if (selected != parts_.document.schemeName) {
    // Not ready yet: the current session stays and the next call tries again.
    if (SessionPointer session = installer.prepareScheme(selected)) {
      // The name came from the catalog's selection, so only the session is installed and nothing
      // is saved.
      installer.installPreparedScheme(selected, session);
      return;
    }
  }
  // A document still without any session takes what can serve it now; the selected schema
  // follows on a later call once it is ready.
  if (!parts_.document.session) {
    installer.installFallbackSession();
    return;
  }
  // Also reached while the selected schema is not ready, hence the rebuild under the installed
  // name and not the selected one.
  if (installer.sessionOutdated())
    installer.installScheme(parts_.document.schemeName);
}

bool SchemeSwitcher::selectPreparedScheme(const std::string& name) {
  // Runs before the checks, so even a refused call cancels an earlier queued switch.
  startRequest();
  auto* catalog = ControllerCatalog();
  if (!catalog || !canChangeScheme())
    return false;
  // Prepare, save, then install: a failure in either of the first two leaves the installed session
  // untouched.
  SessionPointer session = parts_.installer.prepareScheme(name);
  if (!session || !catalog->saveSelection(name))
    return false;
  parts_.installer.installPreparedScheme(name, session);
  return true;
}

void SchemeSwitcher::queueSchemeSwitch(const std::string& name, bool requiresPrevious) {
  auto* catalog = ControllerCatalog();
  if (!catalog)
    return;
  pendingRequiresPrevious_ = requiresPrevious;
  pendingRecentName_ = name;
  pendingRecentSelection_ = catalog->selectedName();
  pendingRecentRevision_ = catalog->selectionRevision();
  pendingRecentSource_ = parts_.document.session;
  // Tries at once; if the switch has to wait, the stored request stays for a later call.
  finishRecentSwitch();
}

void SchemeSwitcher::finishRecentSwitch() {
  if (!pendingRecentName_ || switchingRecent_ || !ControllerCatalog())
    return;
  // Staleness is tested before waiting, so an outdated request is dropped instead of lingering. A
  // blocked session further down also cancels the request.
  if (queuedSwitchStale())
    return cancelRecentSwitch();
  if (queuedSwitchWaits())
    return;
  const SessionPointer& session = parts_.document.session;
  if (session && session->blocked())
    return cancelRecentSwitch();
  carryOutQueuedSwitch();
}

// Needs a queued name, which finishRecentSwitch has checked, because the last test dereferences
// it. A request made without a session stays valid only while there is still none.
bool SchemeSwitcher::queuedSwitchStale() const {
  auto* catalog = ControllerCatalog();
  const SessionPointer& session = parts_.document.session;
  return session != pendingRecentSource_ || (session && session->retired()) ||
         catalog->selectedName() != pendingRecentSelection_ ||
         catalog->selectionRevision() != pendingRecentRevision_ ||
         (pendingRequiresPrevious_ && catalog->previousSchemeName() != *pendingRecentName_);
}

// Typed code in an ordinary session does not delay the switch: with "ab" typed canChangeScheme
// says no, yet this returns false for an active session and the code is discarded on retirement.
// Only a sentence session is waited for until idle.
bool SchemeSwitcher::queuedSwitchWaits() const {
  const SessionPointer& session = parts_.document.session;
  if (!parts_.document.active || (session && !session->active()))
    return true;
  const auto* sentence = AsSentenceSession(session);
  return sentence && !sentence->idle();
}

void SchemeSwitcher::carryOutQueuedSwitch() {
  auto* catalog = ControllerCatalog();
  // Copied first, because cancelRecentSwitch clears these members. The request is thus used up
  // even if preparation fails.
  const std::string target = *pendingRecentName_;
  const std::string selection = pendingRecentSelection_;
  const std::string revision = pendingRecentRevision_;
  cancelRecentSwitch();
  SessionPointer next = parts_.installer.prepareScheme(target);
  if (!next)
    return platform::SystemBeep();
  // While this is set, finishRecentSwitch returns early, so a request queued during the save or
  // installation is stored but not started inside this one.
  switchingRecent_ = true;
  platform::Error error;
  const SessionPointer outgoing = parts_.document.session;
  platform::TextClient* client = parts_.document.client;
  // Passes the selection and revision seen when the request was queued, not the current ones. The
  // callback retires the old session and its composition, and reports true when there is no
  // session to retire.
  const bool saved = catalog->saveSelection(
      target, selection, revision,
      [outgoing, client] { return !outgoing || outgoing->retireDiscardingComposition(*client); },
      &error);
  if (saved) {
    parts_.installer.installPreparedScheme(target, next);
  } else {
    platform::SystemBeep();
    if (!error.message.empty())
      AlertLater(kSwitchFailedTitle, error.message);
  }
  switchingRecent_ = false;
  // Repaints after a failed save too.
  parts_.panel.refreshPanel();
}

// pendingRequiresPrevious_ keeps its value, since queueSchemeSwitch overwrites it with each
// request.
void SchemeSwitcher::cancelRecentSwitch() {
  pendingRecentName_.reset();
  pendingRecentSelection_.clear();
  pendingRecentRevision_.clear();
  pendingRecentSource_.reset();
}

void SchemeSwitcher::chooseRecentScheme() {
  auto* catalog = ControllerCatalog();
  const SessionPointer& session = parts_.document.session;
  if (!parts_.document.active || !session || !session->active() || !catalog)
    return;
  startRequest();
  const std::string target = catalog->previousSchemeName();
  if (session->blocked() || target.empty() || target == parts_.document.schemeName)
    return platform::SystemBeep();
  // Passing true ties the request to the history: it is dropped if the target is no longer the
  // previous schema when its turn comes.
  queueSchemeSwitch(target, true);
}

// From 五笔86 this goes to 五笔86整句, from any other ordinary schema to 桐整句, and from a sentence schema
// back to the last ordinary one. It never queues, so typed code leads to a beep.
void SchemeSwitcher::toggleScheme() {
  auto* catalog = ControllerCatalog();
  if (!catalog)
    return platform::SystemBeep();
  const std::string& current = parts_.document.schemeName;
  std::string target;
  if (catalog->isSentence(current))
    target = catalog->lastOrdinaryName();
  else if (current == kSentenceToggleFromWubi)
    target = kWubiSentence;
  else
    target = kSentenceDefault;
  if (!selectPreparedScheme(target))
    platform::SystemBeep();
}

void SchemeSwitcher::toggleLanguage() {
  auto* catalog = ControllerCatalog();
  const ControllerDocument& document = parts_.document;
  // setChinese stands last, so it runs only once the schema is known not to be Rime and both
  // session and client exist.
  if (!catalog || catalog->isRime(document.schemeName) || !document.session || !document.client ||
      !document.session->setChinese(!document.session->chinese(), *document.client)) {
    platform::SystemBeep();
  }
  parts_.panel.refreshPanel();
}

void SchemeSwitcher::chooseScheme(const std::string& name) {
  auto* catalog = ControllerCatalog();
  const SessionPointer& session = parts_.document.session;
  if (!parts_.document.active || !session || !session->active() || !catalog)
    return;
  const std::uint64_t generation = startRequest();
  if (session->blocked() || name.empty() || name == parts_.document.schemeName)
    return;
  // Only a schema that is not ready but that Rime can prepare takes the deployment path. Any other
  // goes to the queue, where a failed preparation ends in a beep.
  if (catalog->isReady(name) || !rime::TLRimeSchemaCanPrepare(name))
    return queueSchemeSwitch(name, false);
  prepareRimeScheme(name, generation);
}

// A Rime schema deployed on first use: switch once the deployment finished, unless anything
// changed meanwhile.
void SchemeSwitcher::prepareRimeScheme(const std::string& name, std::uint64_t generation) {
  auto* catalog = ControllerCatalog();
  std::weak_ptr<bool> alive = parts_.alive;
  ControllerParts* parts = &parts_;
  // Held weakly, so a long deployment does not keep a replaced session alive.
  std::weak_ptr<TolvaneDocumentSession> source = parts_.document.session;
  const std::string selection = catalog->selectedName();
  const std::string revision = catalog->selectionRevision();
  auto done = [alive, parts, source, generation, selection, revision, name](
                  bool success, const std::string& message) {
    auto* current = ControllerCatalog();
    // Tested before parts is touched, as that raw pointer is valid only while the controller
    // lives.
    if (alive.expired() || !current)
      return;
    SchemeSwitcher& switcher = parts->switcher;
    const SessionPointer session = source.lock();
    if (switcher.schemeRequestGeneration_ != generation || !parts->document.isCurrent(session) ||
        session->retired() || current->selectedName() != selection ||
        current->selectionRevision() != revision)
      return;
    if (!success)
      return AlertLater(kPreparationFailedTitle, orRimeStatus(message));
    // Success alone is not enough; the schema must also be available now. The queue then records
    // the present state afresh and may still wait.
    if (rime::TLRimeSchemaAvailable(name))
      switcher.queueSchemeSwitch(name, false);
  };
  std::string error;
  if (!rime::TLPrepareRimeSchema(name, std::move(done), &error))
    AlertLater(kCannotPrepareTitle, orRimeStatus(error));
}

}  // namespace tolvane::frontend
