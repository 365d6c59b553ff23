// A scripted sentence back end, a hand-driven clock and a hang guard for the host's tests.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sentence_host/sentence_backend.h"
#include "sentence_host/sentence_host.h"

namespace tolvane::sentence_host::testing {

// Key vocabulary of the scripted back end: Space commits the raw code; a key whose text is
// kThrowText throws from Apply; every other key appends its text.
inline constexpr int32_t kSpace = 32;
inline const std::u16string kThrowText = u"!";

// What the test and the back end (on the host's thread) share; every member under `mutex`.
struct BackendProbe {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::u16string> applied;  // the text (or "#vk") of every applied key, in order
  std::vector<bool> finished;           // FinishRefresh arguments
  std::function<void()> refresh;        // the installed refresh notification
  std::function<bool()> cancelled;      // the installed commit-cancellation predicate
  std::optional<SentenceUpdate> nextRefresh;
  bool holdApply = false;   // Apply waits while set
  bool applying = false;    // Apply is waiting on holdApply
  bool holdCommit = false;  // a commit waits until the predicate answers true
  bool commitWaiting = false;
  bool restoreThrows = false;
  bool destroyed = false;
  std::thread::id destroyedOn;
  bool callbacksRemoved = false;
  int notifications = 0;  // calls of the host's notification, when the test installs Count

  // Waits (bounded by 10 s) until `condition` holds under the mutex; returns whether it did.
  bool WaitFor(const std::function<bool()>& condition);
  void Update(const std::function<void()>& change);
  void Release();  // clears holdApply
  // A host notification that counts its calls in `notifications`.
  std::function<void()> Count();
};

class ScriptedBackend : public SentenceBackend {
 public:
  explicit ScriptedBackend(std::shared_ptr<BackendProbe> probe) : probe_(std::move(probe)) {}
  ~ScriptedBackend() override;

  SentenceUpdate Apply(const SentenceKey& key) override;
  std::u16string Raw() const override { return raw_; }
  SentenceUpdate Restore(std::u16string_view raw) override;
  void SetRefreshNotification(std::function<void()> notification) override;
  std::optional<SentenceUpdate> PollRefresh() override;
  void FinishRefresh(bool delivered) override;
  bool IsCommitKey(const SentenceKey& key) const override { return key.virtualKey == kSpace; }
  void SetCommitCancellation(std::function<bool()> cancelled) override;

 private:
  void WaitForCancellation();
  std::shared_ptr<BackendProbe> probe_;
  std::u16string raw_;
};

SentenceHost::BackendFactory ScriptedFactory(std::shared_ptr<BackendProbe> probe);

SentenceKey Typed(std::u16string text);
SentenceKey CommitKey();

// A steady clock that moves only when told to.
class ManualClock {
 public:
  SentenceHost::Clock::time_point Now() const;
  void Advance(std::chrono::nanoseconds by) { offset_ += by.count(); }
  SentenceHost::ClockFunction Function() {
    return [this] { return Now(); };
  }

 private:
  std::atomic<int64_t> offset_{0};
};

// Waits for the host (bounded by the guard) and takes what it offers.
std::optional<SentenceUpdate> NextUpdate(SentenceHost& host, const ManualClock& clock);

// Aborts the test program when a test takes longer than `limit`: a hang becomes a failure.
class HangGuard {
 public:
  explicit HangGuard(std::chrono::seconds limit = std::chrono::seconds(60));
  ~HangGuard();
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace tolvane::sentence_host::testing
