/*
 * Implements a back end that a test steers from its own thread while the host calls it from
 * another. The two sides meet in a shared probe: Apply records a key there and can be held, a
 * commit can be made to wait for cancellation, and the callbacks the host installs are kept for
 * the test to call. Update changes the probe under its mutex and then wakes the waiters. The key,
 * clock and hang-guard helpers support tests built on this back end.
 */
#include "scripted_backend_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace tolvane::sentence_host::testing {
namespace {

// Bounds the test's waits and the back end's holds alike. It is shorter than HangGuard's default
// of 60 s, so a single missed condition fails its own check before the guard aborts the program.
constexpr std::chrono::seconds kProbeWait{10};

// A key without text is named by its number: virtualKey 20 gives u"#20".
std::u16string KeyName(const SentenceKey& key) {
  if (!key.text.empty())
    return key.text;
  std::u16string name = u"#";
  for (const char c : std::to_string(key.virtualKey))
    name.push_back(static_cast<char16_t>(c));
  return name;
}

}  // namespace

bool BackendProbe::WaitFor(const std::function<bool()>& condition) {
  std::unique_lock lock(mutex);
  return changed.wait_for(lock, kProbeWait, condition);
}

// `change` runs with the mutex held, so it must not lock it or call Update itself.
void BackendProbe::Update(const std::function<void()>& change) {
  {
    std::lock_guard lock(mutex);
    change();
  }
  changed.notify_all();
}

void BackendProbe::Release() {
  Update([this] { holdApply = false; });
}

// The returned function keeps a plain pointer to the probe, which must outlive it.
std::function<void()> BackendProbe::Count() {
  return [this] { Update([this] { ++notifications; }); };
}

ScriptedBackend::~ScriptedBackend() {
  probe_->Update([this] {
    probe_->destroyed = true;
    probe_->destroyedOn = std::this_thread::get_id();
  });
}

SentenceUpdate ScriptedBackend::Apply(const SentenceKey& key) {
  {
    std::unique_lock lock(probe_->mutex);
    probe_->applied.push_back(KeyName(key));
    // Stays false for a key that isn't held. The wait below gives up the mutex, so the test can
    // see `applying` and call Release.
    probe_->applying = probe_->holdApply;
    probe_->changed.notify_all();
    probe_->changed.wait_for(lock, kProbeWait, [this] { return !probe_->holdApply; });
    probe_->applying = false;
  }
  // Comes after the key is recorded and before observeOnly is looked at, so an observed key can
  // throw too. raw_ is still unchanged.
  if (key.text == kThrowText)
    throw std::runtime_error("scripted failure");
  SentenceUpdate update;
  if (key.observeOnly)
    return update;
  if (key.virtualKey == kSpace) {
    // Cancellation ends just the wait. The commit still goes through: with raw_ "ab", commitText
    // becomes "ab" and raw_ is emptied.
    WaitForCancellation();
    update.commitText = raw_;
    raw_.clear();
  } else if (key.characterSet >= 0) {
    update.refresh = true;
  } else {
    raw_ += key.text;
    update.candidates = {raw_};
  }
  update.raw = raw_;
  return update;
}

void ScriptedBackend::WaitForCancellation() {
  std::function<bool()> cancelled;
  {
    std::lock_guard lock(probe_->mutex);
    if (!probe_->holdCommit)
      return;
    probe_->commitWaiting = true;
    // Copied so that the polling below calls it without the probe's mutex.
    cancelled = probe_->cancelled;
  }
  probe_->changed.notify_all();
  // The host offers no wake-up for a cancellation: a committing engine polls its predicate.
  const auto limit = std::chrono::steady_clock::now() + kProbeWait;
  while (cancelled && !cancelled() && std::chrono::steady_clock::now() < limit)
    std::this_thread::yield();
}

SentenceUpdate ScriptedBackend::Restore(std::u16string_view raw) {
  {
    std::lock_guard lock(probe_->mutex);
    if (probe_->restoreThrows)
      throw std::runtime_error("scripted restore failure");
  }
  raw_ = raw;
  SentenceUpdate update;
  update.raw = raw_;
  return update;
}

void ScriptedBackend::SetRefreshNotification(std::function<void()> notification) {
  probe_->Update([&] {
    // Read before the move below, which takes the function away.
    probe_->callbacksRemoved = !notification;
    probe_->refresh = std::move(notification);
  });
}

std::optional<SentenceUpdate> ScriptedBackend::PollRefresh() {
  std::lock_guard lock(probe_->mutex);
  // Hands a refresh out once; the next poll finds nothing.
  return std::exchange(probe_->nextRefresh, std::nullopt);
}

void ScriptedBackend::FinishRefresh(bool delivered) {
  probe_->Update([&] { probe_->finished.push_back(delivered); });
}

void ScriptedBackend::SetCommitCancellation(std::function<bool()> cancelled) {
  probe_->Update([&] { probe_->cancelled = std::move(cancelled); });
}

SentenceHost::BackendFactory ScriptedFactory(std::shared_ptr<BackendProbe> probe) {
  return [probe] { return std::make_unique<ScriptedBackend>(probe); };
}

SentenceKey Typed(std::u16string text) {
  SentenceKey key;
  key.text = std::move(text);
  return key;
}

SentenceKey CommitKey() {
  SentenceKey key;
  key.virtualKey = kSpace;
  return key;
}

SentenceHost::Clock::time_point ManualClock::Now() const {
  return SentenceHost::Clock::time_point(std::chrono::nanoseconds(offset_.load()));
}

std::optional<SentenceUpdate> NextUpdate(SentenceHost& host, const ManualClock& clock) {
  // The clock stands still, so this deadline never passes; the hang guard bounds the wait.
  host.WaitForDelivery(clock.Now() + std::chrono::hours(1));
  return host.Take();
}

// thread_ is the last member, so the mutex, condition and flag it uses exist before it starts.
HangGuard::HangGuard(std::chrono::seconds limit)
    : thread_([this, limit] {
        std::unique_lock lock(mutex_);
        if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
          std::fputs("test hung: giving up\n", stderr);
          std::abort();
        }
      }) {}

HangGuard::~HangGuard() {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  done_.notify_all();
  thread_.join();
}

}  // namespace tolvane::sentence_host::testing
