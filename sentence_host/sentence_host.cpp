/*
 * Runs a sentence back end on a worker thread, with keys going in through a queue and results
 * coming out through a single slot. Push queues a key, Run applies it, and Publish puts the result
 * into the slot and holds the worker there until the result is settled. The receiver calls Take,
 * then Acknowledge or RetryDelivery with the sequence number of that result. mutex_ guards the
 * shared state and is released around the back end's key and refresh work and around
 * notifications, so state must be checked again afterwards. A missed deadline or refused delivery
 * ends the host through Terminate.
 */
#include "sentence_host/sentence_host.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/dispatch.h"

namespace tolvane::sentence_host {
namespace {

// A polled refresh only changes the display; anything that would touch the document is refused.
void RequireDisplayOnly(const SentenceUpdate& update, const std::u16string& raw) {
  // A confirmedChinese of 0 already counts as an action; only a negative value passes.
  if (update.commitText || update.deleteBefore || update.learningHandOff ||
      update.confirmedChinese >= 0 || update.raw != raw) {
    throw std::logic_error("Candidate refresh attempted a document action");
  }
}

// Restore of `raw`, or a bare failed update carrying `raw` when Restore itself throws.
SentenceUpdate RestoreOrFallback(SentenceBackend& backend, const std::u16string& raw, bool failed) {
  try {
    SentenceUpdate update = backend.Restore(raw);
    update.failed = update.failed || failed;
    return update;
  } catch (...) {
    SentenceUpdate update;
    update.raw = raw;
    update.failed = true;
    return update;
  }
}

}  // namespace

SentenceHost::SentenceHost(BackendFactory factory, ClockFunction clock)
    : clock_(std::move(clock)), lifeToken_(std::make_shared<LifeToken>()) {
  // Set before the thread starts, because the callbacks the worker installs reach the host through
  // this pointer.
  lifeToken_->host = this;
  thread_ = std::thread([this, factory = std::move(factory)] { Run(factory); });
}

SentenceHost::~SentenceHost() {
  {
    // Taking the token's mutex waits for a callback that is using the host; later ones find null
    // and leave it alone. The callbacks lock the token first and mutex_ second, so the token must
    // not be locked while mutex_ is held.
    std::lock_guard token(lifeToken_->mutex);
    lifeToken_->host = nullptr;
  }
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

bool SentenceHost::Push(SentenceKey key, bool* quiet) {
  Lock lock(mutex_);
  if (Ended() || queue_.size() >= kQueueLimit)
    return false;
  // Describes the input ahead of the new key, which is not in the queue yet: true when neither the
  // unsettled key nor a waiting one keeps input.
  if (quiet != nullptr) {
    *quiet = !keptInput_ && std::none_of(queue_.begin(), queue_.end(),
                                         [](const SentenceKey& k) { return KeepsInput(k); });
  }
  // A refresh nobody has taken gives way to the new key. Emptying the slot releases the worker
  // from Publish; a refresh already taken stays until it is settled.
  if (!key.observeOnly && slot_ && provisional_ && !taken_)
    slot_.reset();
  queue_.push_back(std::move(key));
  wake_.notify_all();
  return true;
}

void SentenceHost::SetNotification(std::function<void()> notification) {
  Lock lock(mutex_);
  notification_ = std::move(notification);
  // A result or termination that came before the callback was installed would otherwise go
  // unannounced.
  if (slot_ || terminationPending_)
    Notify(lock);
}

std::optional<SentenceUpdate> SentenceHost::Take() {
  Lock lock(mutex_);
  if (!slot_ || cancelRequested_)
    return std::nullopt;
  if (DeadlinePassed()) {
    Terminate(lock);
    return std::nullopt;
  }
  if (taken_ || (retryScheduled_ && clock_() < retryAt_))
    return std::nullopt;
  // Dropping an outdated refresh leaves provisionalDelivered_ false, so the back end hears that it
  // was not applied.
  if (provisional_ && slot_->stillCurrent && !slot_->stillCurrent()) {
    slot_.reset();
    wake_.notify_all();
    return std::nullopt;
  }
  retryScheduled_ = false;
  taken_ = true;
  ++deliveryAttempts_;
  // Hands out a copy; the slot keeps the update so that RetryDelivery can offer it again.
  return *slot_;
}

bool SentenceHost::Acknowledge(uint64_t sequence, bool ok) {
  Lock lock(mutex_);
  if (!StillOffered(lock, sequence))
    return false;
  if (!ok) {
    // A refused delivery ends the host, yet the method returns true because the sequence number
    // was valid.
    Terminate(lock);
    return true;
  }
  if (provisional_)
    provisionalDelivered_ = true;
  slot_.reset();
  taken_ = commitInProgress_ = keptInput_ = false;
  wake_.notify_all();
  return true;
}

bool SentenceHost::RetryDelivery(uint64_t sequence) {
  Lock lock(mutex_);
  if (!StillOffered(lock, sequence))
    return false;
  // Take counts the attempts. A retry does not extend the deadline set by Publish, so either limit
  // can end the host.
  if (deliveryAttempts_ >= kMaxDeliveryAttempts) {
    Terminate(lock);
    return false;
  }
  taken_ = false;
  retryAt_ = clock_() + kRetryDelay;
  retryScheduled_ = true;
  wake_.notify_all();
  return true;
}

bool SentenceHost::CanDeliver(uint64_t sequence) {
  Lock lock(mutex_);
  return StillOffered(lock, sequence);
}

bool SentenceHost::WaitForDelivery(Clock::time_point deadline) {
  Lock lock(mutex_);
  for (;;) {
    // True means there is nothing left to wait for: the host has ended, a result can be taken, or
    // no work remains. A result waiting for its retry time does not count as ready.
    if (Ended() || (slot_ && !taken_ && !retryScheduled_) || (!slot_ && !busy_ && queue_.empty())) {
      return true;
    }
    const Clock::time_point now = clock_();
    if (now >= deadline)
      return false;
    // Waits for a span rather than a time point, since clock_ is supplied from outside; the loop
    // then asks clock_ again.
    wake_.wait_for(lock, deadline - now);
  }
}

bool SentenceHost::CancelPendingCommit() {
  Lock lock(mutex_);
  if (slot_) {
    // A commit already in the slot is canceled by ending the host. One still being applied only
    // gets cancelRequested_ set: the back end can poll it through CommitCancelled, and ApplyKey
    // restores the earlier raw code, after which the host goes on.
    const bool committing = !provisional_ && (deliveryAttempts_ > 0 || commitInProgress_ ||
                                              slot_->commitText || slot_->deleteBefore);
    if (!committing)
      return false;
    Terminate(lock);
    return true;
  }
  if (commitInProgress_ && !cancelRequested_ && !terminated_) {
    cancelRequested_ = true;
    wake_.notify_all();
    return true;
  }
  return false;
}

void SentenceHost::Activate(bool active) {
  Lock lock(mutex_);
  if (active && (slot_ || terminationPending_))
    Notify(lock);
  wake_.notify_all();
}

void SentenceHost::EndCurrentEvent() {
  Lock lock(mutex_);
  Terminate(lock);
}

bool SentenceHost::ConsumeTermination(bool* lost) {
  Lock lock(mutex_);
  // Tests the deadline here as well, so an expired result is reported even if the worker has not
  // woken up yet.
  if (slot_ && DeadlinePassed())
    Terminate(lock);
  const bool reported = terminationPending_;
  terminationPending_ = false;
  if (lost != nullptr)
    *lost = reported && inputLost_;
  return reported;
}

bool SentenceHost::Idle() {
  Lock lock(mutex_);
  if (Ended())
    return true;
  // Waiting keys that only observe do not count, and ApplyObserved does not set busy_ for them
  // either.
  return !busy_ && !slot_ && std::all_of(queue_.begin(), queue_.end(), [](const SentenceKey& k) {
    return k.observeOnly;
  });
}

void SentenceHost::Run(const BackendFactory& factory) {
  std::unique_ptr<SentenceBackend> backend;
  try {
    backend = factory();
    if (!backend)
      throw std::runtime_error("Sentence back end is missing");
  } catch (...) {
    Lock lock(mutex_);
    Terminate(lock);
    return;
  }
  if (!InstallCallbacks(*backend))
    return;  // the back end is destroyed here, on the worker thread
  Lock lock(mutex_);
  while (!Ended()) {
    wake_.wait(lock,
               [this] { return terminated_ || stopping_ || !queue_.empty() || refreshRequested_; });
    if (Ended())
      break;
    // Keys go first: refreshRequested_ stays set until the queue is empty.
    if (queue_.empty()) {
      RunRefresh(lock, *backend);
      continue;
    }
    SentenceKey key = std::move(queue_.front());
    queue_.pop_front();
    if (key.observeOnly)
      ApplyObserved(lock, *backend, key);
    else
      ApplyKey(lock, *backend, key);
  }
  lock.unlock();
  try {
    backend->SetRefreshNotification({});
    backend->SetCommitCancellation({});
  } catch (...) {
    // The back end is going away either way.
  }
}

bool SentenceHost::InstallCallbacks(SentenceBackend& backend) {
  // The callbacks hold the token weakly, and once it or the host is gone, the cancellation
  // predicate answers true, so a late commit is abandoned.
  std::weak_ptr<LifeToken> weak = lifeToken_;
  try {
    backend.SetCommitCancellation([weak] {
      const std::shared_ptr<LifeToken> token = weak.lock();
      if (!token)
        return true;
      std::lock_guard tokenLock(token->mutex);
      return token->host == nullptr || token->host->CommitCancelled();
    });
    backend.SetRefreshNotification([weak] {
      const std::shared_ptr<LifeToken> token = weak.lock();
      if (!token)
        return;
      std::lock_guard tokenLock(token->mutex);
      SentenceHost* host = token->host;
      if (host == nullptr)
        return;
      std::lock_guard lock(host->mutex_);
      if (host->Ended())
        return;
      // Only a flag, so several announcements made before the worker gets here lead to one
      // PollRefresh.
      host->refreshRequested_ = true;
      host->wake_.notify_all();
    });
    return true;
  } catch (...) {
    Lock lock(mutex_);
    Terminate(lock);
    return false;
  }
}

bool SentenceHost::CommitCancelled() {
  std::lock_guard lock(mutex_);
  return cancelRequested_ || stopping_ || terminated_;
}

// The returned update is ignored and nothing is published. Unlike in ApplyKey, an exception ends
// the host instead of being answered with Restore.
void SentenceHost::ApplyObserved(Lock& lock, SentenceBackend& backend, const SentenceKey& key) {
  lock.unlock();
  bool threw = false;
  try {
    backend.Apply(key);
  } catch (...) {
    threw = true;
  }
  lock.lock();
  wake_.notify_all();
  if (threw)
    Terminate(lock);
}

void SentenceHost::ApplyKey(Lock& lock, SentenceBackend& backend, const SentenceKey& key) {
  // Set under the same lock that took the key off the queue, so Idle and Terminate do not miss it
  // in between.
  busy_ = true;
  keptInput_ = KeepsInput(key);
  cancelRequested_ = false;
  lock.unlock();
  const bool commits = backend.IsCommitKey(key);
  lock.lock();
  // Must be set before Apply, as CancelPendingCommit accepts a request for an unpublished result
  // only while this is true.
  commitInProgress_ = commits;
  lock.unlock();

  const std::u16string before = backend.Raw();
  SentenceUpdate update;
  try {
    update = backend.Apply(key);
  } catch (...) {
    update = RestoreOrFallback(backend, before, true);
  }

  lock.lock();
  // The request may arrive after Apply has done its work, so its result is replaced in any case.
  // If the raw code was "ab" before the key, the published update is that of Restore("ab"), not
  // marked failed unless the restore fails.
  if (cancelRequested_ && !Ended()) {
    lock.unlock();
    update = RestoreOrFallback(backend, before, false);
    lock.lock();
    commitInProgress_ = cancelRequested_ = false;
  }
  update.completion = key.completion;
  if (Ended()) {
    busy_ = false;
    return;
  }
  Publish(lock, std::move(update));
}

void SentenceHost::RunRefresh(Lock& lock, SentenceBackend& backend) {
  // Cleared before polling, so an announcement made during PollRefresh causes another round.
  refreshRequested_ = false;
  busy_ = true;
  lock.unlock();
  std::optional<SentenceUpdate> update;
  try {
    update = backend.PollRefresh();
    if (update)
      RequireDisplayOnly(*update, backend.Raw());
  } catch (...) {
    update.reset();
  }

  lock.lock();
  bool delivered = false;
  // A key pushed during the poll makes this refresh obsolete; it is dropped and reported as
  // undelivered.
  if (update && queue_.empty() && !Ended()) {
    update->refresh = true;
    provisional_ = true;
    provisionalDelivered_ = false;
    Publish(lock, std::move(*update));
    delivered = provisionalDelivered_;
    // Publish leaves the slot filled when it returns because of stopping_.
    if (slot_)
      slot_.reset();
    provisional_ = false;
  }
  lock.unlock();
  backend.FinishRefresh(delivered);
  lock.lock();
  busy_ = false;
  wake_.notify_all();
}

void SentenceHost::Publish(Lock& lock, SentenceUpdate update) {
  update.sequence = ++lastSequence_;
  slot_ = std::move(update);
  busy_ = taken_ = retryScheduled_ = false;
  deliveryAttempts_ = 0;
  deadline_ = clock_() + kDeliveryDeadline;
  wake_.notify_all();
  Notify(lock);

  // Blocking here keeps the next key from being applied before this result is settled.
  // Acknowledge, Terminate, a new key or an outdated refresh empties the slot.
  while (slot_) {
    if (stopping_)
      return;
    const Clock::time_point now = clock_();
    if (now >= deadline_) {
      Terminate(lock);
      return;
    }
    if (retryScheduled_ && now >= retryAt_) {
      retryScheduled_ = false;
      wake_.notify_all();
      Notify(lock);
      continue;
    }
    // Sleeps until the nearer of the two times. With a retry 20 ms away and the deadline 100 ms
    // away, it wakes after 20 ms, notifies, and has 80 ms left.
    const Clock::time_point until = retryScheduled_ ? std::min(deadline_, retryAt_) : deadline_;
    wake_.wait_for(lock, until - now);
  }
}

void SentenceHost::Terminate(Lock& lock) {
  if (Ended())
    return;
  // Must be worked out before the queue is cleared, as waiting keys count as lost input too.
  inputLost_ = keptInput_ || std::any_of(queue_.begin(), queue_.end(),
                                         [](const SentenceKey& k) { return KeepsInput(k); });
  terminationPending_ = terminated_ = true;
  taken_ = commitInProgress_ = retryScheduled_ = false;
  queue_.clear();
  slot_.reset();
  wake_.notify_all();
  Notify(lock);
}

void SentenceHost::Notify(Lock& lock) {
  // The copy lets the callback run without the mutex, so it may call Take or SetNotification
  // itself. Any state may have changed when this returns.
  std::function<void()> notification = notification_;
  lock.unlock();
  if (notification)
    notification();
  lock.lock();
}

bool SentenceHost::DeadlinePassed() const {
  // deadline_ belongs to the latest published result, so callers test slot_ first.
  return clock_() >= deadline_;
}

bool SentenceHost::OffersTaken(uint64_t sequence) const {
  return slot_ && taken_ && slot_->sequence == sequence;
}

bool SentenceHost::StillOffered(Lock& lock, uint64_t sequence) {
  if (!slot_)
    return false;
  if (DeadlinePassed()) {
    Terminate(lock);
    return false;
  }
  return OffersTaken(sequence);
}

std::shared_ptr<SentenceHost> MakeSentenceHost(SentenceHost::BackendFactory factory,
                                               SentenceHost::ClockFunction clock) {
  return std::shared_ptr<SentenceHost>(
      new SentenceHost(std::move(factory), std::move(clock)), [](SentenceHost* host) {
        // The destructor joins the worker, which may be deep in a back end call; the main thread
        // passes that wait on.
        if (!platform::IsMainThread()) {
          delete host;
          return;
        }
        platform::AsyncGlobalAwaitedAtExit(platform::QueueClass::kUtility, [host] { delete host; });
      });
}

}  // namespace tolvane::sentence_host
