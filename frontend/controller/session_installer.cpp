/*
 * Makes a session for a ready schema, puts it in the document in place of the old one and wires
 * its callbacks to the panel, the switcher and the catalog. Preparation yields null when a schema
 * cannot serve yet, and installation then takes over the committed text and, where it fits, the
 * language state. Installing also records the options and lexicon generation in use, which
 * sessionOutdated later compares with the catalog's. Callbacks hold the shared parts by plain
 * pointer and check the alive token before using them.
 */
#include "frontend/controller/session_installer.h"

#include <algorithm>
#include <chrono>

#include "catalog/profile/rime_schema_names.h"
#include "catalog/schema_catalog/schema_catalog.h"
#include "frontend/controller/controller_parts.h"
#include "frontend/controller/controller_support.h"
#include "frontend/menus/menu_environment.h"
#include "frontend/notice/input_notice.h"
#include "frontend/sentence_session/sentence_session.h"
#include "frontend/session/document_session.h"
#include "platform/dispatch.h"
#include "platform/system_beep.h"
#include "platform/system_log.h"

namespace tolvane::frontend {
namespace {

constexpr char16_t kHideCandidatesAction[] = u"{隐藏候选}";

bool isPlainTableSession(const SessionPointer& session, bool rimeSchema) {
  return session && !AsSentenceSession(session) && !rimeSchema;
}

nlohmann::json optionValue(const catalog::InputOptions& options, const char* key) {
  const auto found = options.find(key);
  return found != options.end() ? *found : nlohmann::json();
}

}  // namespace

// SameSessionOptions skips these keys and sessionOptions erases them. Both must use the same list,
// or a freshly installed session would at once count as outdated.
const std::vector<std::string_view> kSessionIndependentOptions = {"ordinaryCharacterSet",
                                                                  "sentenceCharacterSet",
                                                                  "builtinTheme",
                                                                  "candidateDelayMs",
                                                                  "annotationDelayMs",
                                                                  "hideCandidates",
                                                                  "showCode",
                                                                  "showCandidateIndex",
                                                                  "codeMask"};

// Gives the form in which applied options are stored: a copy without the session-independent keys,
// or an empty object when there is no catalog or the settings are not an object.
catalog::InputOptions SessionInstaller::sessionOptions() const {
  auto* catalog = ControllerCatalog();
  catalog::InputOptions options = catalog ? catalog->inputOptions() : nlohmann::json::object();
  if (!options.is_object())
    return nlohmann::json::object();
  for (std::string_view key : kSessionIndependentOptions)
    options.erase(std::string(key));
  return options;
}

// Read in place: asked at every key, where a copy of the settings would cost more than the key.
bool SameSessionOptions(const catalog::InputOptions& options,
                        const catalog::InputOptions& applied) {
  if (!options.is_object())
    return applied == nlohmann::json::object();
  // Counts the keys that matter, to catch one that exists only in applied. With options
  // {hideCandidates, defaultChinese} and applied {defaultChinese}, one key is compared and the
  // size is 1, so they match if the values do; a further key in applied makes it 1 against 2, a
  // difference. This needs applied to be free of skipped keys.
  std::size_t compared = 0;
  for (auto option = options.begin(); option != options.end(); ++option) {
    if (std::find(kSessionIndependentOptions.begin(), kSessionIndependentOptions.end(),
                  option.key()) != kSessionIndependentOptions.end())
      continue;
    const auto found = applied.find(option.key());
    if (found == applied.end() || *found != option.value())
      return false;
    ++compared;
  }
  return compared == applied.size();
}

// Whether the current schema needs a new session. The lexicon generation is compared on each call,
// the options only when their version has moved: after a comparison at version 7, further calls
// reuse optionsDiffered_ until the version becomes 8. Without a catalog or a schema name nothing
// counts as outdated.
bool SessionInstaller::sessionOutdated() const {
  auto* catalog = ControllerCatalog();
  const std::string& name = parts_.document.schemeName;
  if (!catalog || name.empty())
    return false;
  if (catalog->lexiconGeneration(name) != appliedLexiconGeneration_)
    return true;
  if (catalog->inputOptionsVersion() != comparedOptionsVersion_) {
    comparedOptionsVersion_ = catalog->inputOptionsVersion();
    optionsDiffered_ = !SameSessionOptions(catalog->inputOptions(), appliedInputOptions_);
  }
  return optionsDiffered_;
}

// Takes the catalog's present lexicon generation as already applied, so sessionOutdated does not
// ask for a new session because of it. Call it only when the running session already has the
// lexicon change.
void SessionInstaller::lexiconPatched() {
  if (auto* catalog = ControllerCatalog())
    appliedLexiconGeneration_ = catalog->lexiconGeneration(parts_.document.schemeName);
}

// Tries again to save a name that rimeSchemaChanged could not save. It stays pending after another
// failure and is dropped once saved or once another schema is installed.
void SessionInstaller::retryRimeSelection(catalog::TolvaneSchemaCatalog& catalog) {
  if (!pendingRimeSelection_.empty() && catalog.saveSelection(pendingRimeSelection_))
    pendingRimeSelection_.clear();
}

SessionPointer SessionInstaller::prepareScheme(const std::string& name) {
  try {
    return makeSession(name);
  } catch (...) {
    platform::LogCaughtException("Tolvane: the session of " + name + " could not be made");
    return nullptr;  // a session that cannot be made now counts as not ready
  }
}

// Checks the client, the catalog and readiness for all three kinds of session; makeRimeSession and
// makeSentenceSession rely on this and do not test the client or catalog again. A session that
// starts out blocked is discarded, so it never replaces a working one.
SessionPointer SessionInstaller::makeSession(const std::string& name) {
  auto* catalog = ControllerCatalog();
  if (!parts_.document.client || !catalog || name.empty() || !catalog->isReady(name))
    return nullptr;
  SessionPointer session;
  if (catalog->isRime(name)) {
    session = makeRimeSession(name);
  } else if (catalog->usesSentenceEngine(name)) {
    session = makeSentenceSession(name);
  } else {
    auto schema = catalog->schema(name);
    if (!schema)
      return nullptr;
    session = std::make_shared<TolvaneDocumentSession>(std::move(schema), *parts_.document.client);
  }
  if (session && session->blocked())
    return nullptr;
  return session;
}

SessionPointer SessionInstaller::makeRimeSession(const std::string& name) {
  const auto identifier = catalog::TLRimeSchemaIdentifier(name);
  if (!identifier || !parts_.services.makeRimeSession)
    return nullptr;
  std::weak_ptr<bool> alive = parts_.alive;
  ControllerParts* parts = &parts_;
  // Filled only after the service returns, since the callback is made before the session. A schema
  // change reported during creation therefore finds an empty pointer instead of the new session.
  auto made = std::make_shared<std::weak_ptr<TolvaneDocumentSession>>();
  SessionPointer session = parts_.services.makeRimeSession(
      *identifier, *parts_.document.client, [alive, parts, made](const std::string& rimeSchemaId) {
        if (alive.lock())
          parts->installer.rimeSchemaChanged(*made, rimeSchemaId);
      });
  *made = session;
  return session;
}

// Answers null unless the future is already finished and holds a usable result, so the calling
// thread is not held up. An exception stored in the future comes out at get() and is caught in
// prepareScheme.
SessionPointer SessionInstaller::makeSentenceSession(const std::string& name) {
  auto* catalog = ControllerCatalog();
  std::shared_ptr<sentence_host::SentenceIndexCache> indexes;
  const catalog::SentenceFuture future = catalog->sentence(name, &indexes);
  // Never wait for the preparation: a schema still preparing is tried again later.
  if (!future.valid() || future.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    return nullptr;
  if (!future.get())
    return nullptr;
  return TolvaneSentenceSession::Make(future, *parts_.document.client,
                                      catalog->sentenceSessionOptions(name), indexes);
}

void SessionInstaller::installScheme(const std::string& name) {
  if (SessionPointer session = prepareScheme(name))
    installPreparedScheme(name, session);
}

// The caller has prepared the session and, where needed, saved the selection. Without a session,
// catalog or client it returns before changing anything, so the old session goes on serving.
void SessionInstaller::installPreparedScheme(const std::string& name,
                                             const SessionPointer& session) {
  auto* catalog = ControllerCatalog();
  ControllerDocument& document = parts_.document;
  if (!session || !catalog || !document.client)
    return;
  parts_.switcher.startRequest();
  pendingRimeSelection_.clear();
  parts_.panel.presenter().resetReveal();

  const SessionPointer old = document.session;
  // Must be worked out before appliedInputOptions_ and schemeName are overwritten below, since it
  // compares the old installation with the new one. A Rime schema on either side rules the
  // carry-over out.
  const bool carryChinese = old && !catalog->isRime(name) &&
                            !catalog->isRime(document.schemeName) &&
                            optionValue(appliedInputOptions_, "defaultChinese") ==
                                optionValue(catalog->inputOptions(), "defaultChinese");
  std::u16string recentText;
  bool oldChinese = true;
  if (old) {
    recentText = old->recentCommittedText();
    oldChinese = old->chinese();
    old->deactivate(*document.client);
  }
  // Set before the handlers are attached and the session is activated, because the callbacks
  // ignore a session that is not the document's current one.
  document.session = session;
  if (AsSentenceSession(session))
    installSentenceHandlers(session, *catalog);
  session->recordCommittedText(recentText);
  appliedInputOptions_ = sessionOptions();
  // Forgets which options version was compared, so the cached answer from the previous session is
  // not reused when sessionOutdated next sees a different version number.
  comparedOptionsVersion_ = 0;
  appliedLexiconGeneration_ = catalog->lexiconGeneration(name);
  installSessionHandlers(session, catalog->isRime(name));
  session->setCharacterSetName(TextMember(catalog->inputOptions(), CharacterSetKey(session)));

  document.schemeName = name;
  session->activate(*document.client);
  // Has to follow activate, so that the state taken from the old session is applied last and is
  // what the user keeps.
  if (carryChinese)
    session->setChinese(oldChinese, *document.client);
  parts_.panel.refreshPanel();
  if (document.active)
    parts_.menus.publishInputMenu();
}

// Tries the last ordinary schema, then the default, and stops once the document has a session. An
// empty or unready name just leads to the next candidate. The selection is not saved, so the
// schema the user selected can still take over later.
void SessionInstaller::installFallbackSession() {
  auto* catalog = ControllerCatalog();
  if (!catalog)
    return;
  const std::string candidates[] = {catalog->lastOrdinaryName(), catalog::kDefaultSchemaName};
  for (const std::string& name : candidates) {
    installScheme(name);
    if (parts_.document.session)
      return;
  }
}

void SessionInstaller::installSentenceHandlers(const SessionPointer& session,
                                               catalog::TolvaneSchemaCatalog& catalog) {
  auto* sentence = AsSentenceSession(session);
  catalog.trackPendingInput(std::static_pointer_cast<TolvaneSentenceSession>(session));
  std::weak_ptr<bool> alive = parts_.alive;
  ControllerParts* parts = &parts_;
  sentence->setInputNotice([alive, parts](const std::string& text) {
    if (alive.lock())
      parts->panel.inputNotice().showMessage(text);
  });
  std::weak_ptr<TolvaneDocumentSession> weakSession = session;
  sentence->setUpdateHandler([alive, parts, weakSession] {
    if (alive.expired() || !parts->document.isCurrent(weakSession.lock()))
      return;
    parts->panel.refreshPanel();
    // Deferred because finishRecentSwitch may replace the session that is calling this handler.
    // The alive token is checked again, since the parts may be gone by the time the posted block
    // runs.
    platform::AsyncMain([alive, parts] {
      if (alive.lock())
        parts->switcher.finishRecentSwitch();
    });
  });
}

void SessionInstaller::installSessionHandlers(const SessionPointer& session, bool rimeSchema) {
  std::weak_ptr<bool> alive = parts_.alive;
  ControllerParts* parts = &parts_;
  std::weak_ptr<TolvaneDocumentSession> weakSession = session;
  session->setAppearanceUpdate([alive, parts, weakSession] {
    if (!alive.expired() && parts->document.isCurrent(weakSession.lock()))
      parts->panel.refreshPanel();
  });
  // The handler is set only for plain table sessions. It answers false once the parts are gone,
  // the same answer as for a refused adjustment.
  if (isPlainTableSession(session, rimeSchema)) {
    session->setCandidateAdjustmentHandler(
        [alive, parts, weakSession](const std::u16string& operation, const std::u16string& code,
                                    const std::u16string& word) {
          return !alive.expired() &&
                 parts->installer.adjustCandidate(weakSession, operation, code, word);
        });
  }
  session->setActionHandler([alive, parts, weakSession](const std::u16string& action) {
    // The key that produced the word finishes first.
    platform::AsyncMain([alive, parts, weakSession, action] {
      if (alive.lock())
        parts->installer.performSessionAction(weakSession, action);
    });
  });
}

// False has two meanings for the user: a refusal with an empty error stays silent, while an error
// with a domain or a message is shown by the session and accompanied by a beep.
bool SessionInstaller::adjustCandidate(const std::weak_ptr<TolvaneDocumentSession>& weak,
                                       const std::u16string& operation, const std::u16string& code,
                                       const std::u16string& word) {
  const SessionPointer session = weak.lock();
  auto* catalog = ControllerCatalog();
  if (!catalog || !parts_.document.isCurrent(session) || !session->active() || session->blocked() ||
      !parts_.services.adjustWord)
    return false;
  platform::Error error;
  if (parts_.services.adjustWord(word, code, operation, parts_.document.schemeName,
                                 session->usingCommonCharacters(), &error))
    return true;
  // A refusal without an error (already first, not among the code's candidates...) says nothing.
  if (error.domain.empty() && error.message.empty())
    return false;
  session->reportAdjustmentError("词库调整保存失败：" + error.message);
  platform::SystemBeep();
  return false;
}

// The session is checked here, not when the action was posted, because a switch may have happened
// in between. The panel is refreshed even if toggling the hidden candidates failed.
void SessionInstaller::performSessionAction(const std::weak_ptr<TolvaneDocumentSession>& weak,
                                            const std::u16string& action) {
  const SessionPointer session = weak.lock();
  auto* catalog = ControllerCatalog();
  if (!catalog || !parts_.document.isCurrent(session) || session->retired() || session->blocked())
    return;
  if (action == kHideCandidatesAction) {
    platform::Error error;
    if (!catalog->toggleHiddenCandidates(&error))
      platform::SystemBeep();
    parts_.panel.refreshPanel();
    return;
  }
  if (const auto& show = TLMenuServices().showAddWordWithText)
    show(parts_.document.schemeName, std::nullopt, session->recentCommittedText());
}

void SessionInstaller::rimeSchemaChanged(const std::weak_ptr<TolvaneDocumentSession>& weak,
                                         const std::string& rimeSchemaId) {
  auto* catalog = ControllerCatalog();
  if (!catalog || !parts_.document.isCurrent(weak.lock()))
    return;
  const auto name = catalog::TLRimeSchemaName(rimeSchemaId);
  if (!name)
    return;
  const auto names = catalog->names();
  if (std::find(names.begin(), names.end(), *name) == names.end())
    return;
  // Both names change before the save is tried. If it fails, pendingRimeSelection_ keeps the name
  // for retryRimeSelection, while the document already shows the schema that Rime is using.
  parts_.document.schemeName = pendingRimeSelection_ = *name;
  appliedLexiconGeneration_ = catalog->lexiconGeneration(*name);
  if (catalog->saveSelection(*name))
    pendingRimeSelection_.clear();
  // The running session now counts as installed with the present options and lexicon, so
  // sessionOutdated does not replace it just because Rime changed its schema.
  appliedInputOptions_ = sessionOptions();
  comparedOptionsVersion_ = 0;
}

}  // namespace tolvane::frontend
