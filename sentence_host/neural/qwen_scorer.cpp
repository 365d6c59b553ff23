/*
 * Puts a C scoring interface behind a C++ class that lets one call at a time use the loaded model.
 * Score checks the texts and waits for the lock in short attempts; ScoreLocked then makes the
 * library call and checks its numbers. One Cancellation, made of the caller's stop token and the
 * deadline, goes through all these stages, so either can end the call while it waits, while it
 * scores and just after.
 */
#include "sentence_host/neural/qwen_scorer.h"

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "sentence_host/neural/lm_scoring.h"

namespace tolvane::sentence_host {
namespace {

using SteadyClock = std::chrono::steady_clock;

[[noreturn]] void ThrowCanceled() {
  throw std::runtime_error("Mac Qwen request canceled or deadline exceeded");
}

// What the scoring interface polls: the caller's stop request and the call's deadline.
struct Cancellation {
  std::stop_token stop;
  SteadyClock::time_point deadline;

  bool Fired() const { return stop.stop_requested() || SteadyClock::now() >= deadline; }
  static bool Abort(void* data) { return static_cast<const Cancellation*>(data)->Fired(); }
};

// The pointers borrow from `texts`, which must stay alive and unchanged until the library call
// returns. A NUL inside a text is refused because no lengths are passed on: whatever follows it
// would be cut off.
std::vector<const char*> CheckedTexts(const std::vector<std::string>& texts) {
  if (texts.empty() || texts.size() > kMaxQwenCandidates)
    throw std::invalid_argument("Mac Qwen requires 1..5 candidates");
  std::vector<const char*> pointers;
  for (const std::string& text : texts) {
    if (text.empty() || text.find('\0') != std::string::npos)
      throw std::invalid_argument("Invalid Qwen candidate text");
    pointers.push_back(text.c_str());
  }
  return pointers;
}

// A timed lock made of a mutex and a condition variable; unlike std::timed_mutex its timed
// waits are visible to the thread checker.
class TimedLock {
 public:
  bool TryLockUntil(SteadyClock::time_point until) {
    std::unique_lock lock(mutex_);
    if (!released_.wait_until(lock, until, [this] { return !held_; }))
      return false;
    held_ = true;
    return true;
  }
  void Unlock() {
    std::lock_guard lock(mutex_);
    held_ = false;
    released_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
};

// Holds a TimedLock taken by TryLockUntil for the rest of the scope.
class HeldLock {
 public:
  explicit HeldLock(TimedLock& lock) : lock_(lock) {}
  ~HeldLock() { lock_.Unlock(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  TimedLock& lock_;
};

}  // namespace

struct MacQwenScorer::Impl {
  void* handle = nullptr;
  TimedLock lock;

  // Runs also when the MacQwenScorer constructor throws, since impl_ is complete by then.
  ~Impl() { nrs_destroy(handle); }

  // Runs with the lock held. An aborted call reports the cancel error, not the library's text.
  std::vector<double> ScoreLocked(const std::vector<const char*>& texts,
                                  const Cancellation& cancellation) {
    if (cancellation.Fired())
      ThrowCanceled();
    std::vector<double> scores(texts.size(), 0.0);
    const int32_t status = nrs_score_cancellable(
        handle, texts.data(), static_cast<int32_t>(texts.size()), scores.data(),
        &Cancellation::Abort, const_cast<Cancellation*>(&cancellation));
    // Checked before the status and also after a successful call, so scores that arrive past the
    // deadline are discarded.
    if (cancellation.Fired())
      ThrowCanceled();
    if (status != 0)
      throw std::runtime_error(nrs_last_error());
    for (const double score : scores) {
      if (!std::isfinite(score))
        throw std::runtime_error("Nonfinite Qwen score");
    }
    return scores;
  }
};

MacQwenScorer::MacQwenScorer(const std::string& modelPath) : impl_(std::make_unique<Impl>()) {
  if (nrs_create_from_file(modelPath.c_str(), &impl_->handle) != 0)
    throw std::runtime_error(nrs_last_error());
}

MacQwenScorer::~MacQwenScorer() = default;

std::vector<double> MacQwenScorer::Score(const std::vector<std::string>& texts,
                                         std::stop_token stop, SteadyClock::time_point deadline) {
  const std::vector<const char*> pointers = CheckedTexts(texts);
  const Cancellation cancellation{std::move(stop), deadline};
  if (cancellation.Fired())
    ThrowCanceled();
  // An attempt may outlast the deadline by up to kQwenLockAttempt. With 12 ms left, attempts end
  // at about 5, 10 and 15 ms; then the loop condition fails and the cancel error is thrown. A lock
  // obtained at 13 ms is given back, because ScoreLocked tests the deadline again first.
  while (SteadyClock::now() < deadline) {
    if (impl_->lock.TryLockUntil(SteadyClock::now() + kQwenLockAttempt)) {
      // The guard gives the lock back when ScoreLocked throws, too; otherwise later callers would
      // wait until their deadlines.
      const HeldLock held(impl_->lock);
      return impl_->ScoreLocked(pointers, cancellation);
    }
    if (cancellation.stop.stop_requested())
      break;
  }
  ThrowCanceled();
}

}  // namespace tolvane::sentence_host
