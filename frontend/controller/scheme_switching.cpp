// Which session serves the document: making sessions for ready schemas, installing them with
// their handlers, the queued switch and the commands that switch.

#include <algorithm>
#include <chrono>

#include "catalog/profile/rime_schema_names.h"
#include "catalog/schema_catalog/schema_catalog.h"
#include "frontend/controller/controller_support.h"
#include "frontend/controller/input_controller.h"
#include "frontend/menus/menu_environment.h"
#include "frontend/notice/input_notice.h"
#include "frontend/sentence_session/sentence_session.h"
#include "frontend/session/document_session.h"
#include "platform/dispatch.h"
#include "platform/system_beep.h"
#include "platform/system_log.h"
#include "rime/rime_bridge.h"
#include "rime/rime_schema_catalog.h"

namespace tolvane::frontend {
namespace {

constexpr char kSwitchFailedTitle[] = "未能切换方案";
constexpr char kCannotPrepareTitle[] = "暂时无法准备方案";
constexpr char kPreparationFailedTitle[] = "方案准备失败";
// toggleScheme moves from 五笔86 to 五笔86整句, and from any other schema that is not a sentence schema
// to 桐整句. The names are compared and prepared exactly as written here, so a schema spelled
// differently is not found.
constexpr char kSentenceToggleFromWubi[] = "五笔86";
constexpr char kWubiSentence[] = "五笔86整句";
constexpr char kSentenceDefault[] = "桐整句";
// performSessionAction compares the whole action text with this. Any other text takes its other
// branch, which opens the add-word service.
constexpr char16_t kHideCandidatesAction[] = u"{隐藏候选}";

bool isPlainTableSession(const SessionPointer& session, bool rimeSchema) {
  return session && !AsSentenceSession(session) && !rimeSchema;
}

// Answers JSON null for a missing key, so two option sets that both lack the key compare as equal
// instead of throwing.
nlohmann::json optionValue(const catalog::InputOptions& options, const char* key) {
  const auto found = options.find(key);
  return found != options.end() ? *found : nlohmann::json();
}

std::string orRimeStatus(const std::string& message) {
  return message.empty() ? rime::TLRimeStatus() : message;
}

}  // namespace

// Options left out when the settings are compared with those the session was installed with. If
// only candidateDelayMs goes from 100 to 200, sessionOptions() stays equal and applyPendingScheme
// keeps the session; a changed key that is not listed here makes it install a new one.
const std::vector<std::string_view> kSessionIndependentOptions = {"ordinaryCharacterSet",
                                                                  "sentenceCharacterSet",
                                                                  "builtinTheme",
                                                                  "candidateDelayMs",
                                                                  "annotationDelayMs",
                                                                  "hideCandidates",
                                                                  "showCode",
                                                                  "showCandidateIndex",
                                                                  "codeMask"};

// Works on a copy, so erasing keys leaves the catalog's settings alone. Without a catalog, or with
// settings that are not a JSON object, the answer is an empty object, which keeps comparisons with
// appliedInputOptions_ well defined.
catalog::InputOptions TolvaneInputController::sessionOptions() const {
  auto* catalog = ControllerCatalog();
  catalog::InputOptions options = catalog ? catalog->inputOptions() : nlohmann::json::object();
  if (!options.is_object())
    return nlohmann::json::object();
  for (std::string_view key : kSessionIndependentOptions)
    options.erase(std::string(key));
  return options;
}

// Guards the switches that happen at once, in applyPendingScheme and selectPreparedScheme. An
// active document without a session may always take one; an existing session must have no typed
// text, no open composition menu and no block, and a sentence session must also be idle.
bool TolvaneInputController::canChangeScheme() const {
  if (!documentActive_ || !documentClient_)
    return false;
  if (!session_)
    return true;
  if (!session_->raw().empty() || session_->compositionMenuActive() || session_->blocked())
    return false;
  const auto* sentence = AsSentenceSession(session_);
  return !sentence || sentence->idle();
}

SessionPointer TolvaneInputController::prepareScheme(const std::string& name) {
  try {
    return makeSession(name);
  } catch (...) {
    platform::LogCaughtException("Tolvane: the session of " + name + " could not be made");
    return nullptr;  // a session that cannot be made now counts as not ready
  }
}

// Makes a session without touching the installed one, so a caller can still back out. Null means
// the schema cannot serve now, whether it is unknown, still preparing or blocked. Exceptions pass
// through to prepareScheme, which logs them and answers null as well.
SessionPointer TolvaneInputController::makeSession(const std::string& name) {
  auto* catalog = ControllerCatalog();
  if (!documentClient_ || !catalog || name.empty() || !catalog->isReady(name))
    return nullptr;
  SessionPointer session;
  if (catalog->isRime(name)) {
    const auto identifier = catalog::TLRimeSchemaIdentifier(name);
    if (!identifier || !services_.makeRimeSession)
      return nullptr;
    std::weak_ptr<TolvaneInputController*> weak = anchor_;
    // The callback has to name its session before that session exists, so it shares this holder,
    // which is filled right after the call. The holder is weak because a session that keeps its
    // callback would otherwise keep itself alive.
    auto made = std::make_shared<std::weak_ptr<TolvaneDocumentSession>>();
    session = services_.makeRimeSession(*identifier, *documentClient_,
                                        [weak, made](const std::string& rimeSchemaId) {
                                          if (auto anchor = weak.lock())
                                            (*anchor)->rimeSchemaChanged(*made, rimeSchemaId);
                                        });
    *made = session;
  } else if (catalog->usesSentenceEngine(name)) {
    std::shared_ptr<sentence_host::SentenceIndexCache> indexes;
    const catalog::SentenceFuture future = catalog->sentence(name, &indexes);
    // Never wait for the preparation: a schema still preparing is tried again later.
    if (!future.valid() || future.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
      return nullptr;
    if (!future.get())
      return nullptr;
    session = TolvaneSentenceSession::Make(future, *documentClient_,
                                           catalog->sentenceSessionOptions(name), indexes);
  } else {
    auto schema = catalog->schema(name);
    if (!schema)
      return nullptr;
    session = std::make_shared<TolvaneDocumentSession>(std::move(schema), *documentClient_);
  }
  if (session && session->blocked())
    return nullptr;
  return session;
}

void TolvaneInputController::installScheme(const std::string& name) {
  if (SessionPointer session = prepareScheme(name))
    installPreparedScheme(name, session);
}

// Replaces the document's session. The order matters: state is read from the old session before it
// is deactivated, the applied options are compared before they are overwritten, and handlers are
// attached before the new session is activated. Saving the selection is left to the callers.
void TolvaneInputController::installPreparedScheme(const std::string& name,
                                                   const SessionPointer& session) {
  auto* catalog = ControllerCatalog();
  if (!session || !catalog || !documentClient_)
    return;
  // Makes the completion of a deployment started by chooseScheme stale, so it cannot later replace
  // the session installed here.
  ++schemeRequestGeneration_;
  cancelRecentSwitch();
  pendingRimeSelection_.clear();
  presenter_->resetReveal();

  const SessionPointer old = session_;
  // The Chinese or English state moves over only between two schemas that are not Rime, and only
  // while defaultChinese is what it was at the last installation. If the user has just changed
  // that default, the new session keeps its own starting state. schemeName_ still names the old
  // schema here.
  const bool carryChinese = old && !catalog->isRime(name) && !catalog->isRime(schemeName_) &&
                            optionValue(appliedInputOptions_, "defaultChinese") ==
                                optionValue(catalog->inputOptions(), "defaultChinese");
  std::u16string recentText;
  bool oldChinese = true;
  if (old) {
    recentText = old->recentCommittedText();
    oldChinese = old->chinese();
    old->deactivate(*documentClient_);
  }
  session_ = session;

  if (auto* sentence = AsSentenceSession(session)) {
    catalog->trackPendingInput(std::static_pointer_cast<TolvaneSentenceSession>(session));
    std::weak_ptr<TolvaneInputController*> weak = anchor_;
    sentence->setInputNotice([weak](const std::string& text) {
      if (auto anchor = weak.lock())
        (*anchor)->inputNotice().showMessage(text);
    });
    // A late update from a replaced session fails isCurrent and does nothing. The weak pointer
    // also keeps the handler, stored in the session, from owning that session.
    std::weak_ptr<TolvaneDocumentSession> weakSession = session;
    sentence->setUpdateHandler([weak, weakSession] {
      auto anchor = weak.lock();
      if (!anchor || !(*anchor)->isCurrent(weakSession.lock()))
        return;
      (*anchor)->refreshPanel();
      // A sentence session that was busy may have become idle with this update, so a waiting
      // switch gets another try. It is posted to the main queue because the switch retires and
      // replaces the very session whose handler is running.
      platform::AsyncMain([weak] {
        if (auto later = weak.lock())
          (*later)->finishRecentSwitch();
      });
    });
  }
  session->recordCommittedText(recentText);
  // Records what the session was built against. applyPendingScheme compares these two values with
  // the catalog's and reinstalls the same schema when either differs.
  appliedInputOptions_ = sessionOptions();
  appliedLexiconGeneration_ = catalog->lexiconGeneration(name);
  installSessionHandlers(session, catalog->isRime(name));
  session->setCharacterSetName(TextMember(catalog->inputOptions(), CharacterSetKey(session)));

  schemeName_ = name;
  session->activate(*documentClient_);
  if (carryChinese)
    session->setChinese(oldChinese, *documentClient_);
  refreshPanel();
  if (documentActive_)
    publishInputMenu();
}

void TolvaneInputController::installSessionHandlers(const SessionPointer& session,
                                                    bool rimeSchema) {
  std::weak_ptr<TolvaneInputController*> weak = anchor_;
  std::weak_ptr<TolvaneDocumentSession> weakSession = session;
  session->setAppearanceUpdate([weak, weakSession] {
    auto anchor = weak.lock();
    if (anchor && (*anchor)->isCurrent(weakSession.lock()))
      (*anchor)->refreshPanel();
  });
  // Sentence and Rime sessions get no adjustment handler, so only plain table sessions reach
  // adjustCandidate.
  if (isPlainTableSession(session, rimeSchema)) {
    session->setCandidateAdjustmentHandler([weak, weakSession](const std::u16string& operation,
                                                               const std::u16string& code,
                                                               const std::u16string& word) {
      auto anchor = weak.lock();
      return anchor && (*anchor)->adjustCandidate(weakSession, operation, code, word);
    });
  }
  session->setActionHandler([weak, weakSession](const std::u16string& action) {
    // The key that produced the word finishes first.
    platform::AsyncMain([weak, weakSession, action] {
      if (auto anchor = weak.lock())
        (*anchor)->performSessionAction(weakSession, action);
    });
  });
}

// True when the word service accepted the change. The handler's order is operation, code, word,
// while the service takes word, code, operation; all three are UTF-16 strings, so the compiler
// would not notice a swap.
bool TolvaneInputController::adjustCandidate(const std::weak_ptr<TolvaneDocumentSession>& weak,
                                             const std::u16string& operation,
                                             const std::u16string& code,
                                             const std::u16string& word) {
  const SessionPointer session = weak.lock();
  auto* catalog = ControllerCatalog();
  if (!catalog || !isCurrent(session) || !session->active() || session->blocked() ||
      !services_.adjustWord)
    return false;
  platform::Error error;
  if (services_.adjustWord(word, code, operation, schemeName_, session->usingCommonCharacters(),
                           &error))
    return true;
  // A refusal without an error (already first, not among the code's candidates...) says nothing.
  if (error.domain.empty() && error.message.empty())
    return false;
  session->reportAdjustmentError("词库调整保存失败：" + error.message);
  platform::SystemBeep();
  return false;
}

// Runs after the key event, when the session may already have been replaced, retired or blocked;
// the action is then dropped.
void TolvaneInputController::performSessionAction(const std::weak_ptr<TolvaneDocumentSession>& weak,
                                                  const std::u16string& action) {
  const SessionPointer session = weak.lock();
  auto* catalog = ControllerCatalog();
  if (!catalog || !isCurrent(session) || session->retired() || session->blocked())
    return;
  if (action == kHideCandidatesAction) {
    platform::Error error;
    if (!catalog->toggleHiddenCandidates(&error))
      platform::SystemBeep();
    refreshPanel();
    return;
  }
  if (const auto& show = TLMenuServices().showAddWordWithText)
    show(schemeName_, std::nullopt, session->recentCommittedText());
}

// Follows a schema change made inside the Rime session: the session stays and only the
// controller's records move to the new name. Identifiers without a name, and names the catalog
// does not list, are ignored.
void TolvaneInputController::rimeSchemaChanged(const std::weak_ptr<TolvaneDocumentSession>& weak,
                                               const std::string& rimeSchemaId) {
  auto* catalog = ControllerCatalog();
  if (!catalog || !isCurrent(weak.lock()))
    return;
  const auto name = catalog::TLRimeSchemaName(rimeSchemaId);
  if (!name)
    return;
  const auto names = catalog->names();
  if (std::find(names.begin(), names.end(), *name) == names.end())
    return;
  // The name stays pending until the catalog has saved it. While it is pending, applyPendingScheme
  // does nothing; otherwise it would see the old selection differ from schemeName_ and switch the
  // user back.
  schemeName_ = pendingRimeSelection_ = *name;
  appliedLexiconGeneration_ = catalog->lexiconGeneration(*name);
  if (catalog->saveSelection(*name))
    pendingRimeSelection_.clear();
  appliedInputOptions_ = sessionOptions();
}

// Safe to call repeatedly: with nothing changed it installs nothing. It tries the catalog's
// selection first, then a fallback for a document without a session, and last a reinstall of the
// current schema.
void TolvaneInputController::applyPendingScheme() {
  auto* catalog = ControllerCatalog();
  if (!catalog || !pendingRimeSelection_.empty() || !canChangeScheme())
    return;
  const std::string selected = catalog->selectedName();
  if (selected != schemeName_) {
    // Not ready yet: the current session stays and the next call tries again.
    if (SessionPointer session = prepareScheme(selected)) {
      installPreparedScheme(selected, session);
      return;
    }
  }
  // A document still without any session takes what can serve it now; the selected schema
  // follows on a later call once it is ready.
  if (!session_) {
    installFallbackSession();
    return;
  }
  // Also reached when a newly selected schema is not ready, so the current schema still picks up a
  // new lexicon or changed options while the other one is being prepared.
  if (!schemeName_.empty() &&
      (catalog->lexiconGeneration(schemeName_) != appliedLexiconGeneration_ ||
       sessionOptions() != appliedInputOptions_))
    installScheme(schemeName_);
}

// Switches at once or not at all. The session is made before the selection is saved and installed
// only after the save succeeds, so a failure at either step leaves the current session in place.
// An earlier queued switch is cancelled even when this one fails.
bool TolvaneInputController::selectPreparedScheme(const std::string& name) {
  ++schemeRequestGeneration_;
  cancelRecentSwitch();
  auto* catalog = ControllerCatalog();
  if (!catalog || !canChangeScheme())
    return false;
  SessionPointer session = prepareScheme(name);
  if (!session || !catalog->saveSelection(name))
    return false;
  installPreparedScheme(name, session);
  return true;
}

// Remembers the switch with the selection, its revision and the session it was asked from, then
// tries it immediately. If it has to wait, finishRecentSwitch later compares these values to see
// whether the request still holds. A second request overwrites the first.
void TolvaneInputController::queueSchemeSwitch(const std::string& name, bool requiresPrevious) {
  auto* catalog = ControllerCatalog();
  if (!catalog)
    return;
  pendingRequiresPrevious_ = requiresPrevious;
  pendingRecentName_ = name;
  pendingRecentSelection_ = catalog->selectedName();
  pendingRecentRevision_ = catalog->selectionRevision();
  pendingRecentSource_ = session_;
  finishRecentSwitch();
}

// Ends in one of three ways: a request that no longer fits is cancelled, one that only has to wait
// stays queued for the next call, and the rest is carried out once.
void TolvaneInputController::finishRecentSwitch() {
  auto* catalog = ControllerCatalog();
  if (!pendingRecentName_ || switchingRecent_ || !catalog)
    return;
  const std::string target = *pendingRecentName_;
  // The revision is checked besides the name because the selection may have gone from A to B and
  // back to A: the name matches again, but a new revision shows that something was chosen in
  // between.
  if (session_ != pendingRecentSource_ || (session_ && session_->retired()) ||
      catalog->selectedName() != pendingRecentSelection_ ||
      catalog->selectionRevision() != pendingRecentRevision_ ||
      (pendingRequiresPrevious_ && catalog->previousSchemeName() != target))
    return cancelRecentSwitch();
  if (!documentActive_ || (session_ && !session_->active()))
    return;
  if (const auto* sentence = AsSentenceSession(session_); sentence && !sentence->idle())
    return;
  if (session_ && session_->blocked())
    return cancelRecentSwitch();

  // Copied because cancelRecentSwitch clears the members. Clearing them before the work starts
  // means that a failed attempt is not repeated by the next update.
  const std::string selection = pendingRecentSelection_;
  const std::string revision = pendingRecentRevision_;
  cancelRecentSwitch();
  SessionPointer next = prepareScheme(target);
  if (!next)
    return platform::SystemBeep();
  // Saving, retiring the old session and showing the alert may lead back into this method; the
  // flag makes such a call return at once.
  switchingRecent_ = true;
  platform::Error error;
  const SessionPointer outgoing = session_;
  platform::TextClient* client = documentClient_;
  // Passes the remembered selection and revision, so the catalog can compare them itself, and a
  // step that retires the outgoing session and drops its composition. The step succeeds when there
  // is no outgoing session. The new session is installed only if the whole call reports success.
  const bool saved = catalog->saveSelection(
      target, selection, revision,
      [outgoing, client] { return !outgoing || outgoing->retireDiscardingComposition(*client); },
      &error);
  if (saved) {
    installPreparedScheme(target, next);
  } else {
    platform::SystemBeep();
    if (!error.message.empty())
      alert(kSwitchFailedTitle, error.message);
  }
  switchingRecent_ = false;
  refreshPanel();
}

void TolvaneInputController::cancelRecentSwitch() {
  pendingRecentName_.reset();
  pendingRecentSelection_.clear();
  pendingRecentRevision_.clear();
  pendingRecentSource_.reset();
}

// Queues the previous schema with requiresPrevious set, so the switch is dropped if the catalog's
// previous schema changes while it waits. With no previous schema, or one equal to the current, it
// beeps.
void TolvaneInputController::chooseRecentScheme() {
  auto* catalog = ControllerCatalog();
  if (!documentActive_ || !session_ || !session_->active() || !catalog)
    return;
  ++schemeRequestGeneration_;
  cancelRecentSwitch();
  const std::string target = catalog->previousSchemeName();
  if (session_->blocked() || target.empty() || target == schemeName_)
    return platform::SystemBeep();
  queueSchemeSwitch(target, true);
}

// Uses the immediate switch, not the queue: while something is typed canChangeScheme is false, so
// the command beeps and nothing happens later.
void TolvaneInputController::toggleScheme() {
  auto* catalog = ControllerCatalog();
  if (!catalog)
    return platform::SystemBeep();
  std::string target;
  if (catalog->isSentence(schemeName_))
    target = catalog->lastOrdinaryName();
  else if (schemeName_ == kSentenceToggleFromWubi)
    target = kWubiSentence;
  else
    target = kSentenceDefault;
  if (!selectPreparedScheme(target))
    platform::SystemBeep();
}

// The conditions are tested from left to right, so setChinese runs only when there is a session
// and a client and the schema is not Rime. Its own refusal leads to the same beep.
void TolvaneInputController::toggleLanguage() {
  auto* catalog = ControllerCatalog();
  if (!catalog || catalog->isRime(schemeName_) || !session_ || !documentClient_ ||
      !session_->setChinese(!session_->chinese(), *documentClient_)) {
    platform::SystemBeep();
  }
  refreshPanel();
}

// Choosing the current schema installs nothing but still cancels a queued switch, so it also
// serves to take back an earlier choice.
void TolvaneInputController::chooseScheme(const std::string& name) {
  auto* catalog = ControllerCatalog();
  if (!documentActive_ || !session_ || !session_->active() || !catalog)
    return;
  const std::uint64_t generation = ++schemeRequestGeneration_;
  cancelRecentSwitch();
  if (session_->blocked() || name.empty() || name == schemeName_)
    return;
  // A name that is neither ready nor preparable is queued too: finishRecentSwitch then gets no
  // session from prepareScheme and beeps, which tells the user that the choice failed.
  if (catalog->isReady(name) || !rime::TLRimeSchemaCanPrepare(name))
    return queueSchemeSwitch(name, false);

  // A Rime schema deployed on first use: switch once the deployment finished, unless anything
  // changed meanwhile.
  std::weak_ptr<TolvaneInputController*> weak = anchor_;
  std::weak_ptr<TolvaneDocumentSession> source = session_;
  const std::string selection = catalog->selectedName();
  const std::string revision = catalog->selectionRevision();
  auto done = [weak, source, generation, selection, revision, name](bool success,
                                                                    const std::string& message) {
    auto anchor = weak.lock();
    auto* current = ControllerCatalog();
    if (!anchor || !current)
      return;
    TolvaneInputController& controller = **anchor;
    const SessionPointer session = source.lock();
    // With generation 5 captured, a later command raises the counter to 6 and this completion ends
    // silently, without even the failure alert. The same holds when the session or the catalog's
    // selection has changed.
    if (controller.schemeRequestGeneration_ != generation || !controller.isCurrent(session) ||
        session->retired() || current->selectedName() != selection ||
        current->selectionRevision() != revision)
      return;
    if (!success)
      return controller.alert(kPreparationFailedTitle, orRimeStatus(message));
    if (rime::TLRimeSchemaAvailable(name))
      controller.queueSchemeSwitch(name, false);
  };
  std::string error;
  if (!rime::TLPrepareRimeSchema(name, std::move(done), &error))
    alert(kCannotPrepareTitle, orRimeStatus(error));
}

}  // namespace tolvane::frontend
