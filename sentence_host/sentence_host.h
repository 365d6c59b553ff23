#pragma once

// Runs one whole-sentence session's back end on a worker thread of its own.
//
// The main thread pushes keys into a bounded queue; the worker applies each to the back end and
// publishes the result into a single slot. Only one update is ever in flight: the worker takes
// no further key until the main thread has acknowledged the update, it was dropped as stale, or
// its delivery deadline of one second has passed. A missed deadline, a failed delivery, a third
// offer, Escape during a pending commit or a back end that cannot be built terminate the host for
// good; the session then learns through ConsumeTermination whether typed input was lost.
//
// Every public operation is called on the main thread.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "sentence_host/sentence_backend.h"
#include "sentence_host/sentence_key.h"
#include "sentence_host/sentence_update.h"

namespace tolvane::sentence_host {

class SentenceHost {
 public:
  using Clock = std::chrono::steady_clock;
  using ClockFunction = std::function<Clock::time_point()>;
  using BackendFactory = std::function<std::unique_ptr<SentenceBackend>()>;

  static constexpr std::size_t kQueueLimit = 256;
  static constexpr std::chrono::milliseconds kDeliveryDeadline{1000};
  static constexpr std::chrono::milliseconds kRetryDelay{100};
  static constexpr uint32_t kMaxDeliveryAttempts = 3;

  // Starts the worker, which builds the back end with `factory` before its first key. A thread
  // that cannot be started throws std::system_error.
  SentenceHost(BackendFactory factory, ClockFunction clock);
  // Stops and joins the worker; the back end is destroyed on the worker thread.
  ~SentenceHost();
  SentenceHost(const SentenceHost&) = delete;
  SentenceHost& operator=(const SentenceHost&) = delete;

  // Queues `key`; false when the host is terminated or stopping or the queue is full. `quiet`
  // learns whether nothing typed was outstanding before this key.
  bool Push(SentenceKey key, bool* quiet = nullptr);
  // Replaces the callback run (on any thread, without the host's lock) when there is something
  // for the main thread; runs it at once when an update or a termination waits.
  void SetNotification(std::function<void()> notification);
  // A copy of the update that may be applied now, or nothing.
  std::optional<SentenceUpdate> Take();
  // The session applied (ok) or failed to apply (!ok, the host terminates) the taken update.
  bool Acknowledge(uint64_t sequence, bool ok);
  // The session could not apply the taken update before touching the document: offer it again
  // after 100 ms, at most three offers within the one deadline.
  bool RetryDelivery(uint64_t sequence);
  // Whether the taken update of `sequence` may still be written to the document.
  bool CanDeliver(uint64_t sequence);
  // Blocks until an update may be taken, all work is done or the host has ended; false when
  // `deadline` (on the host's clock) passes first.
  bool WaitForDelivery(Clock::time_point deadline);
  // Escape: terminates the host when a committing update waits, or asks a running commit to
  // abandon itself. False when there is no commit to cancel.
  bool CancelPendingCommit();
  // The session became active again: re-announces a waiting update or termination.
  void Activate(bool active);
  // Writing to the document failed outside a delivery: the host terminates.
  void EndCurrentEvent();
  // Reports a termination once; `lost` tells whether typed input was lost with it.
  bool ConsumeTermination(bool* lost = nullptr);
  // Nothing the session waits for: the host has ended, or the worker is not busy, no update is
  // offered and only observe-only keys are queued.
  bool Idle();

 private:
  // Not the weak flag of the main thread's objects: the worker reads `host` under the mutex.
  struct LifeToken {
    std::mutex mutex;
    SentenceHost* host = nullptr;
  };
  using Lock = std::unique_lock<std::mutex>;

  void Run(const BackendFactory& factory);
  bool InstallCallbacks(SentenceBackend& backend);
  void ApplyKey(Lock& lock, SentenceBackend& backend, const SentenceKey& key);
  void ApplyObserved(Lock& lock, SentenceBackend& backend, const SentenceKey& key);
  void RunRefresh(Lock& lock, SentenceBackend& backend);
  void Publish(Lock& lock, SentenceUpdate update);
  void Terminate(Lock& lock);
  void Notify(Lock& lock);
  bool Ended() const { return terminated_ || stopping_; }
  bool DeadlinePassed() const;
  bool OffersTaken(uint64_t sequence) const;
  // Whether the update taken as `sequence` is still out for delivery; a deadline passed ends
  // the host.
  bool StillOffered(Lock& lock, uint64_t sequence);
  bool CommitCancelled();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<SentenceKey> queue_;
  std::optional<SentenceUpdate> slot_;
  std::function<void()> notification_;
  ClockFunction clock_;
  uint64_t lastSequence_ = 0;
  Clock::time_point deadline_{};
  Clock::time_point retryAt_{};
  uint32_t deliveryAttempts_ = 0;
  bool terminated_ = false;
  bool stopping_ = false;
  bool terminationPending_ = false;
  bool inputLost_ = false;
  bool busy_ = false;
  bool keptInput_ = false;
  bool taken_ = false;
  bool commitInProgress_ = false;
  bool cancelRequested_ = false;
  bool refreshRequested_ = false;
  bool provisional_ = false;
  bool provisionalDelivered_ = false;
  bool retryScheduled_ = false;
  std::shared_ptr<LifeToken> lifeToken_;
  std::thread thread_;
};

// The session's way to own a host: the last release never runs the destructor (which joins the
// worker) on the main thread but hands it to the utility queue. Process exit waits for every
// destructor so handed off.
std::shared_ptr<SentenceHost> MakeSentenceHost(SentenceHost::BackendFactory factory,
                                               SentenceHost::ClockFunction clock);

}  // namespace tolvane::sentence_host
