/*
 * Creates and replaces the session's worker host, moves the session between active, inactive and
 * retired, and turns panel, menu and mode actions into SentenceKey values. Actions such as
 * selection and paging call ensureHost first, which clears away a terminated host through
 * consumeTermination and builds a successor when none is left. Two counters guard against stale
 * work: hostEpoch_ lets a posted notice find out that its host was replaced, and revision_ lets
 * selection and paging refuse a request drawn from an older candidate list. Results come back in a
 * main-queue block that calls receive, so a push returns before its result is applied.
 */
#include "frontend/sentence_session/sentence_session.h"

#include <utility>

#include "catalog/schema_catalog/schema_catalog.h"
#include "catalog/settings/input_option_conversions.h"
#include "catalog/settings/input_option_definitions.h"
#include "core/table/keys/virtual_keys.h"
#include "platform/dispatch.h"
#include "platform/system_beep.h"
#include "platform/system_log.h"
#include "sentence_host/neural/neural_configuration.h"

namespace tolvane::frontend {
namespace {

// A missing or non-string setting reads as an empty path, which the constructor takes to mean that
// there is no journal.
std::string LearningJournalPath(const InputOptions& options) {
  const auto found = options.find("learningJournalPath");
  return found != options.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool OptionIsTrue(const InputOptions& options, const char* key) {
  const auto found = options.find(key);
  return found != options.end() && found->is_boolean() && found->get<bool>();
}

// Every name but the common one maps to 0. setCharacterSetName lets just two names through, so 0
// stands for the full set here.
sentence_host::SentenceKey CharacterSetKey(const std::string& name) {
  sentence_host::SentenceKey key;
  key.characterSet = name == kCommonCharactersName ? 1 : 0;
  return key;
}

}  // namespace

TolvaneSentenceSession::TolvaneSentenceSession(
    ConstructionTag, PreparedSentenceFuture prepared, platform::TextClient& client,
    const InputOptions& options, std::shared_ptr<sentence_host::SentenceIndexCache> indexes)
    : prepared_(std::move(prepared)),
      indexes_(indexes ? std::move(indexes)
                       : std::make_shared<sentence_host::SentenceIndexCache>()),
      decoderOptions_(options),
      selectionBindings_(catalog::TLSelectionOptions(options)),
      pageKeys_(catalog::TLOrdinaryOptions(options).pageKeys),
      learningJournalPath_(LearningJournalPath(options)) {
  configureNativeShift(options);
  client_ = &client;
  characterSetName_.reset();
  // The two flags start equal and part when setChinese queues a switch: requestedChinese_ moves at
  // once, while confirmedChinese_ is the value restored if the host dies.
  requestedChinese_ = confirmedChinese_ = catalog::TLInitialChinese(options);
  // learningPath_ stays unset unless learning is on and a path is given; learningJournalPath_
  // keeps the path either way.
  if (OptionIsTrue(options, "sentenceLearning") && !learningJournalPath_.empty())
    learningPath_ = learningJournalPath_;
}

std::shared_ptr<TolvaneSentenceSession> TolvaneSentenceSession::Make(
    PreparedSentenceFuture prepared, platform::TextClient& client, const InputOptions& options,
    std::shared_ptr<sentence_host::SentenceIndexCache> indexes) {
  auto session = std::make_shared<TolvaneSentenceSession>(ConstructionTag{}, std::move(prepared),
                                                          client, options, std::move(indexes));
  // The host cannot be made in the constructor: createHost calls weak_from_this, which gives an
  // empty pointer until a shared_ptr owns the object, and each notice would then be dropped.
  session->createHost();
  return session;
}

std::shared_ptr<TolvaneSentenceSession> TolvaneSentenceSession::Make(
    PreparedSentenceFuture prepared, platform::TextClient& client, const InputOptions& options) {
  return Make(std::move(prepared), client, options, nullptr);
}

std::shared_ptr<TolvaneSentenceSession> TolvaneSentenceSession::Make(
    PreparedSentenceFuture prepared, platform::TextClient& client) {
  const InputOptions options =
      catalog::TLCatalog ? catalog::TLCatalog->inputOptions() : catalog::TLDefaultInputOptions();
  return Make(std::move(prepared), client, options, nullptr);
}

// host_ is already null after closeDocument, or after a termination that no later key has
// repaired.
TolvaneSentenceSession::~TolvaneSentenceSession() {
  if (host_)
    host_->SetNotification({});
}

// Host management ---------------------------------------------------------------------------

void TolvaneSentenceSession::createHost() {
  // The inputs are passed without being moved out of the session, because ensureHost may have to
  // build another host from the same ones.
  SentenceBackendRequest request{prepared_,
                                 indexes_,
                                 decoderOptions_,
                                 selectionBindings_,
                                 learningPath_,
                                 sentence_host::TLNeuralScorer(),
                                 sentence_host::TLNeuralPolicy()};
  host_ = sentence_host::MakeSentenceHost(TLMakeSentenceBackendFactory(std::move(request)),
                                          [] { return Clock::now(); });
  // The first host gets epoch 1. If it terminates, consumeTermination raises the counter to 2 and
  // the next createHost to 3, so a block posted with 1 no longer matches.
  const std::uint64_t epoch = ++hostEpoch_;
  // The notification may run on the worker: it only posts to the main queue, where a notice of
  // an older host (or of a session gone) is dropped.
  std::weak_ptr<TolvaneDocumentSession> weak = weak_from_this();
  // The weak pointer also keeps session, host and notification from owning each other in a circle.
  host_->SetNotification([weak, epoch] {
    platform::AsyncMain([weak, epoch] {
      const std::shared_ptr<TolvaneDocumentSession> base = weak.lock();
      if (!base)
        return;
      // weak_from_this is typed on the base class, but the pointer came from this very object, so
      // the downcast holds.
      auto& session = static_cast<TolvaneSentenceSession&>(*base);
      if (session.hostEpoch_ != epoch)
        return;
      // Nothing may escape a main-queue block: a failure here ends the host, not the program.
      try {
        session.receive();
      } catch (...) {
        platform::LogCaughtException("Tolvane: the sentence session failed on an update");
        // A throw can leave the flag set, and commitRaw, discardComposition and
        // deliverPendingUntil all refuse to work while it is.
        session.writingDocument_ = false;
        if (session.host_)
          session.host_->EndCurrentEvent();
      }
    });
  });
}

// Termination is consumed first so that a dead host is not reused. A new host knows neither the
// activation state nor the chosen character set, so both are replayed before any key is pushed.
void TolvaneSentenceSession::ensureHost() {
  consumeTermination();
  if (host_)
    return;
  createHost();
  host_->Activate(active_);
  if (characterSetName_ && !characterSetName_->empty())
    host_->Push(CharacterSetKey(*characterSetName_));
}

void TolvaneSentenceSession::consumeTermination() {
  bool lost = false;
  if (!host_ || !host_->ConsumeTermination(&lost))
    return;
  // Raising the epoch makes notices already waiting on the main queue drop out when they run.
  ++hostEpoch_;
  host_->SetNotification({});
  host_.reset();
  // Nothing owns the composition's marked text any more: left in the document, it would stay
  // there for good. Only a client that refuses the write keeps it, and new marks go after it.
  const bool composed = !raw().empty();
  // This must come before raw_ and firstMark_ are cleared, because takeOutMark does nothing when
  // raw() is empty.
  preserveRemainingMark_ = !takeOutMark();
  // With "ni" composed and its mark removed, the typed code is gone, so the user is told. If the
  // client refused the write, the text is still visible and only the host's own report counts as a
  // loss.
  lost = lost || (composed && !preserveRemainingMark_);
  firstMark_.reset();
  raw_.clear();
  displayCode_.clear();
  clearCandidates();
  pageIndex_ = 0;
  hasNextPage_ = decodePending_ = afterTextCommit_ = sentencePage_ = false;
  pendingHostCompletions_ = 0;
  // A mode switch still queued in the dead host was never confirmed, so the request falls back to
  // the last confirmed mode.
  requestedChinese_ = confirmedChinese_;
  if (lost)
    showInputNotice(kLostInputNotice);
  // Selection and paging requests made from the old candidate list now fail their revision check.
  ++revision_;
  notifyUpdate();
}

// Having nothing to remove counts as success. Only a TextClientFailure becomes false; other
// exceptions reach the caller.
bool TolvaneSentenceSession::takeOutMark() {
  if (client_ == nullptr || raw().empty())
    return true;
  try {
    TLSettingsInputScope scope;
    const platform::TextRange marked = client_->markedRange();
    if (marked.location != platform::kTextNotFound && marked.length > 0)
      client_->setMarkedText(u"", {0, 0}, {});
    return true;
  } catch (const TextClientFailure&) {
    return false;
  }
}

void TolvaneSentenceSession::closeDocument() {
  ++hostEpoch_;
  updateHandler_ = nullptr;
  firstMark_.reset();
  if (host_) {
    host_->SetNotification({});
    host_->EndCurrentEvent();
    host_.reset();
  }
  // Retiring needs the client reference, so it happens before client_ is forgotten.
  if (client_ != nullptr)
    markRetired(*client_);
  client_ = nullptr;
}

// Lifecycle -----------------------------------------------------------------------------------

void TolvaneSentenceSession::activate(platform::TextClient& client) {
  if (!ownsClient(client) || retired_)
    return;
  // This desktop cannot be asked for the Caps Lock state, so it is learnt afresh from the next
  // Caps Lock event after every activation.
  if (!active_)
    capsKnown_ = false;
  active_ = true;
  // The notice is emptied before the handler runs, so a nested activation cannot show it twice.
  // With no handler installed it stays deferred.
  if (!deferredNotice_.empty() && inputNotice_) {
    const std::string notice = std::exchange(deferredNotice_, {});
    inputNotice_(notice);
  }
  if (host_)
    host_->Activate(true);
}

void TolvaneSentenceSession::deactivate(platform::TextClient& client) {
  if (!ownsClient(client))
    return;
  resetNativeShift();
  afterTextCommit_ = false;
  active_ = false;
  // Clicks drawn before the deactivation no longer match, even if the session becomes active
  // again.
  ++revision_;
  if (host_) {
    // The observed key is queued while the host still counts as active, ahead of the deactivation.
    observePassThrough(0, false);
    host_->Activate(false);
  }
}

// Refused while work is outstanding, since a late update could still write text. On a client
// failure the session is not marked retired; the host's event is ended and a resulting termination
// is consumed.
bool TolvaneSentenceSession::retireDiscardingComposition(platform::TextClient& client) {
  if (!ownsClient(client) || !active_ || !idle())
    return false;
  try {
    TLSettingsInputScope scope;
    const platform::TextRange marked = client.markedRange();
    if (!raw_.empty() && marked.location != platform::kTextNotFound && marked.length > 0)
      client.setMarkedText(u"", {0, 0}, {});
    markRetired(client);
    return true;
  } catch (const TextClientFailure&) {
    if (host_)
      host_->EndCurrentEvent();
    consumeTermination();
    return false;
  }
}

// Without a host nothing can be outstanding.
bool TolvaneSentenceSession::idle() const {
  return !host_ || host_->Idle();
}

// Actions ---------------------------------------------------------------------------------------

bool TolvaneSentenceSession::canAct(const platform::TextClient& client) const {
  return ownsClient(client) && active_ && !retired_;
}

// False covers both a missing host and a refused key, so callers keep their state unchanged or
// beep.
bool TolvaneSentenceSession::push(sentence_host::SentenceKey key, bool* quiet) {
  return host_ && host_->Push(std::move(key), quiet);
}

// The lists describe the same candidates by index, so they are emptied together.
void TolvaneSentenceSession::clearCandidates() {
  candidates_.clear();
  annotations_.clear();
  splitAnnotations_.clear();
  combinedAnnotations_.clear();
  candidateIdentities_.clear();
  immediateAnnotations_.clear();
}

void TolvaneSentenceSession::notifyUpdate() {
  if (updateHandler_)
    updateHandler_();
}

bool TolvaneSentenceSession::selectCandidate(std::size_t index, std::uint64_t revision,
                                             platform::TextClient& client) {
  // If the panel was drawn at revision 7 and a key has since made it 8, a click carrying 7 is
  // refused instead of choosing from a different list.
  if (!canAct(client) || !idle() || revision != revision_ || index >= candidates_.size())
    return false;
  resetNativeShift();
  ensureHost();
  sentence_host::SentenceKey key;
  key.selection = static_cast<std::int32_t>(index);
  if (!push(std::move(key))) {
    platform::SystemBeep();
    return false;
  }
  // The new revision makes a second click on the same drawn list fail.
  ++revision_;
  clearCandidates();
  return true;
}

bool TolvaneSentenceSession::changePageBackward(bool backward, std::uint64_t revision,
                                                platform::TextClient& client) {
  if (!canAct(client) || !idle() || revision != revision_)
    return false;
  if (backward ? pageIndex_ == 0 : !hasNextPage_)
    return false;
  ensureHost();
  sentence_host::SentenceKey key;
  // A page turn travels as the keystroke the setting names: backward under "Shift Tab/Tab" sends
  // Tab with shift. Any other setting value falls back to the brackets.
  if (pageKeys_ == u"- =") {
    key.virtualKey = backward ? core::kVirtualKeyMinus : core::kVirtualKeyEquals;
  } else if (pageKeys_ == u"PageUp/PageDown") {
    key.virtualKey = backward ? core::kVirtualKeyPageUp : core::kVirtualKeyPageDown;
  } else if (pageKeys_ == u"Shift Tab/Tab") {
    key.virtualKey = core::kVirtualKeyTab;
    key.shift = backward;
  } else {
    key.virtualKey = backward ? core::kVirtualKeyLeftBracket : core::kVirtualKeyRightBracket;
  }
  if (!push(std::move(key))) {
    platform::SystemBeep();
    return false;
  }
  ++revision_;
  clearCandidates();
  return true;
}

void TolvaneSentenceSession::commitRaw(platform::TextClient& client) {
  // Unlike selection, this does not require idleness: the literal key queues behind pending work,
  // and is skipped only when there is neither code nor work.
  if (!canAct(client) || writingDocument_ || (raw_.empty() && idle()))
    return;
  ensureHost();
  sentence_host::SentenceKey key;
  key.literal = true;
  key.completion = true;
  if (push(std::move(key)))
    ++pendingHostCompletions_;
  else
    platform::SystemBeep();
}

// The back end forgets the code as on Escape; the marked text goes at once.
void TolvaneSentenceSession::discardComposition(platform::TextClient& client) {
  // The text is copied first because the later steps change the state it is read from, and the
  // removal at the end needs it.
  const std::u16string text = raw();
  if (!canAct(client) || writingDocument_ || text.empty())
    return;
  TLSettingsInputScope scope;
  ensureHost();
  sentence_host::SentenceKey key;
  key.virtualKey = core::kVirtualKeyEscape;  // the back end drops the code
  // If the host refuses the Escape, the mark stays, so the document still shows the code the host
  // holds.
  if (!push(std::move(key)))
    return;
  firstMark_.reset();
  ++revision_;
  clearCandidates();
  bool cleared = false;
  TLDiscardOwnedComposition(client, text, cleared);
}

bool TolvaneSentenceSession::setChinese(bool chinese, platform::TextClient& client) {
  if (!canAct(client))
    return false;
  // The comparison is with the requested mode, so repeating a switch that is still queued succeeds
  // without a second key.
  if (chinese == requestedChinese_)
    return true;
  TLSettingsInputScope scope;
  ensureHost();
  sentence_host::SentenceKey key;
  key.chinese = chinese ? 1 : 0;
  if (!push(std::move(key))) {
    platform::SystemBeep();
    return false;
  }
  requestedChinese_ = chinese;
  ++revision_;
  clearCandidates();
  notifyUpdate();
  return true;
}

void TolvaneSentenceSession::setCharacterSetName(const std::string& name) {
  if ((name != kCommonCharactersName && name != kAllCharactersName) || characterSetName_ == name)
    return;
  consumeTermination();
  if (!host_) {
    characterSetName_ = name;  // the next host receives it from ensureHost
    return;
  }
  // The name is stored only once the host accepts it; otherwise a retry with the same name would
  // be filtered out above as unchanged.
  if (!push(CharacterSetKey(name))) {
    platform::SystemBeep();
    return;
  }
  characterSetName_ = name;
  ++revision_;
  clearCandidates();
}

}  // namespace tolvane::frontend
