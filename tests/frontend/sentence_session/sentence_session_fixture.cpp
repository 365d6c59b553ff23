/*
 * Provides a scripted back end whose worker can be held inside a key, and the fixture that runs
 * real sessions on it. SetUp installs a maker whose factory builds a back end sharing the
 * fixture's gate; each key then reaches Apply, which counts it, waits at the gate and returns an
 * update. Tests close the gate to pile keys up behind the held one, open it, and pump the main
 * loop until the results have arrived.
 */
#include "sentence_session_fixture.h"

#include <chrono>
#include <future>
#include <stdexcept>

#include "catalog/settings/input_option_definitions.h"
#include "platform/key_codes.h"
#include "platform/main_loop.h"

namespace tolvane::frontend::testing {
namespace {

// A bound for conditions, not a wait: the real back end prepares slowly in sanitizer builds.
constexpr auto kPumpLimit = std::chrono::seconds(30);

}  // namespace

void WorkerGate::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
}

void WorkerGate::open() {
  {
    // The flag changes under the mutex, so a worker between its check and its wait cannot miss it;
    // the notification comes after the unlock so that the woken worker does not block on the mutex
    // again.
    std::lock_guard lock(mutex_);
    closed_ = false;
  }
  changed_.notify_all();
}

bool WorkerGate::pass(const std::function<bool()>& cancelled) {
  std::unique_lock lock(mutex_);
  // Set even when the gate is open, but then cleared before the lock is released. Another thread
  // can therefore see true only while a key is really held in the wait below.
  waiting_ = true;
  // The cancellation predicate has no wake-up of its own, so it is polled.
  while (closed_) {
    // An empty predicate never cancels, so such a key stays here until open().
    if (cancelled && cancelled()) {
      waiting_ = false;
      return false;
    }
    changed_.wait_for(lock, std::chrono::milliseconds(1));
  }
  waiting_ = false;
  return true;
}

std::size_t WorkerGate::applied() const {
  std::lock_guard lock(mutex_);
  return applied_;
}

void WorkerGate::countApplied() {
  std::lock_guard lock(mutex_);
  ++applied_;
}

bool WorkerGate::waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_;
}

sentence_host::SentenceUpdate ScriptedBackend::Composing() const {
  sentence_host::SentenceUpdate update;
  update.raw = raw_;
  if (!raw_.empty())
    update.candidates = {u"[" + raw_ + u"]"};
  return update;
}

sentence_host::SentenceUpdate ScriptedBackend::Commit(std::u16string text) {
  // The text was passed by value, so clearing the code cannot change it. Clearing first leaves the
  // update with an empty code and no candidates.
  raw_.clear();
  sentence_host::SentenceUpdate update = Composing();
  update.commitText = std::move(text);
  return update;
}

bool ScriptedBackend::IsCommitKey(const sentence_host::SentenceKey& key) const {
  // Apply hands the cancellation predicate only to the keys accepted here. Space counts only with
  // a code to commit; with none it just writes a space and cannot be abandoned.
  return key.literal || key.selection >= 0 || key.punctuation || key.virtualKey == 13 ||
         (key.virtualKey == 32 && !raw_.empty());
}

sentence_host::SentenceUpdate ScriptedBackend::Restore(std::u16string_view raw) {
  raw_ = std::u16string(raw);
  return Composing();
}

sentence_host::SentenceUpdate ScriptedBackend::Apply(const sentence_host::SentenceKey& key) {
  // Counted before the gate, so applied() already includes a key that is still held. An abandoned
  // commit returns with raw_ untouched.
  gate_->countApplied();
  if (!gate_->pass(IsCommitKey(key) ? cancelled_ : std::function<bool()>()))
    return Composing();  // abandoned commit; the host restores the composition
  if (key.observeOnly)
    return {};
  // A mode switch travels through the queue like a key and is confirmed by its own update, leaving
  // the code as it is.
  if (key.chinese >= 0) {
    sentence_host::SentenceUpdate update = Composing();
    update.refresh = true;
    update.confirmedChinese = key.chinese;
    return update;
  }
  if (key.englishText)
    return Commit(*key.englishText);
  if (key.literal || key.virtualKey == 13)
    return Commit(raw_);
  if (key.selection >= 0 || (key.virtualKey == 32 && !raw_.empty()))
    return Commit(u"[" + raw_ + u"]");
  // With "ni" composed, key 190 commits "[ni]。" and another punctuation key "[ni]，"; with nothing
  // composed only the mark is written.
  if (key.punctuation)
    return Commit((raw_.empty() ? u"" : u"[" + raw_ + u"]") +
                  (key.virtualKey == 190 ? u"。" : u"，"));
  if (key.virtualKey >= 65 && key.virtualKey <= 90 && !key.shift) {
    raw_ += static_cast<char16_t>(key.virtualKey - 'A' + 'a');
    return Composing();
  }
  if (key.virtualKey == 27) {
    raw_.clear();
    return Composing();
  }
  if (key.virtualKey == 8) {
    if (raw_.empty()) {
      sentence_host::SentenceUpdate update = Composing();
      update.deleteBefore = true;
      return update;
    }
    raw_.pop_back();
    return Composing();
  }
  if (key.virtualKey == 32)
    return Commit(u" ");
  throw std::runtime_error("unscripted key");
}

platform::TextRange SentenceDocument::markedRange() const {
  if (rangeFailures_ > 0) {
    // Counted down before the throw, so a single request fails and the next one works.
    --rangeFailures_;
    throw TextClientFailure("marked range unavailable");
  }
  return FakeTextClient::markedRange();
}

void SentenceSessionTest::SetUp() {
  // failFactory_ is copied when the maker runs, not when the factory does. The factory holds its
  // own copy of the flag and a share of the gate, so it does not reach back into the fixture.
  TLInstallSentenceBackendFactoryMaker([this](SentenceBackendRequest) {
    return
        [gate = gate_, fail = failFactory_]() -> std::unique_ptr<sentence_host::SentenceBackend> {
          if (fail)
            throw std::runtime_error("no sentence data");
          return std::make_unique<ScriptedBackend>(gate);
        };
  });
  session_ = makeSession(client_);
}

void SentenceSessionTest::TearDown() {
  // A test may end with the gate closed; opening it lets a held worker finish before the session
  // is closed.
  gate_->open();
  if (session_)
    session_->closeDocument();
  session_.reset();
  TLInstallSentenceBackendFactoryMaker({});
}

std::shared_ptr<TolvaneSentenceSession> SentenceSessionTest::makeSession(
    platform::TextClient& client) {
  return makeSession(client, catalog::TLDefaultInputOptions());
}

std::shared_ptr<TolvaneSentenceSession> SentenceSessionTest::makeSession(
    platform::TextClient& client, const InputOptions& options) {
  // The promise is fulfilled in advance with a null lexicon, so no session waits for preparation;
  // the scripted back end does not use it.
  std::promise<std::shared_ptr<const core::RuntimeSentenceDecoder::PreparedLexicon>> prepared;
  prepared.set_value(nullptr);
  auto session = TolvaneSentenceSession::Make(prepared.get_future().share(), client, options);
  // Installed before activate(), which may deliver a notice kept from an inactive time.
  session->setInputNotice([this](const std::string& text) { notices_.push_back(text); });
  session->activate(client);
  return session;
}

bool SentenceSessionTest::type(std::u16string_view text) {
  bool consumed = true;
  // key() stands left of &&, so every character is sent even after one was refused.
  for (char16_t c : text)
    consumed = key(c == u' ' ? CodeKey(platform::kKeyCodeSpace) : CharacterKey(c)) && consumed;
  return consumed;
}

bool SentenceSessionTest::pumpUntil(const std::function<bool()>& condition) {
  return platform::RunMainLoopUntil(condition, kPumpLimit);
}

bool SentenceSessionTest::settle(TolvaneSentenceSession& session) {
  // The pending events are run only once the session is idle, and both conditions must hold in the
  // same check.
  return pumpUntil([&session] { return session.idle() && !platform::RunPendingEvents(); });
}

}  // namespace tolvane::frontend::testing
