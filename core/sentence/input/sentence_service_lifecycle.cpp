// The shared neural service's slots and flags. Stop requests on the running request are made
// after the mutex is released, so a stop callback of the scorer never runs under it.

#include "core/sentence/input/sentence_service_lifecycle.h"

#include <stdexcept>
#include <utility>

namespace tolvane::core {

SentenceServiceLifecycle::SentenceServiceLifecycle(ServiceTokenSource source)
    : serviceTokenSource_(std::move(source)) {
  if (!serviceTokenSource_)
    throw std::invalid_argument("Sentence service token source is required");
}

SentenceServiceLifecycle::~SentenceServiceLifecycle() {
  Stop();
}

// The token source is called before the mutex is taken, so it never runs under it. A new request
// replaces the pending one but does not stop the running one; raising the count is what makes
// Finish discard that older result.
std::optional<std::uint64_t> SentenceServiceLifecycle::Request(SentenceNeuralRequest request) {
  const std::stop_token token = serviceTokenSource_();
  std::lock_guard lock(mutex_);
  if (stopping_ || !accepting_ || token.stop_requested())
    return std::nullopt;
  if (token != serviceToken_)
    serviceToken_ = token;
  pending_ = std::move(request);
  completed_.reset();
  ++requestCount_;
  wake_.notify_all();
  return epoch_;
}

void SentenceServiceLifecycle::CancelRequests() {
  // Starts without a stop state, so request_stop() does nothing when DropWork finds no running
  // request.
  std::stop_source running(std::nostopstate);
  {
    std::lock_guard lock(mutex_);
    DropWork(running);
    completed_.reset();
  }
  running.request_stop();
  wake_.notify_all();
}

std::optional<SentenceServiceLifecycle::Completion> SentenceServiceLifecycle::TakeCompleted() {
  std::lock_guard lock(mutex_);
  // The service instance may have stopped after Finish stored the result, so its token is checked
  // again here and a voided result is dropped.
  if (completed_ && completionStop_.stop_requested())
    completed_.reset();
  return std::exchange(completed_, std::nullopt);
}

bool SentenceServiceLifecycle::WaitIdle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return wake_.wait_for(lock, timeout, [this] { return Idle(); });
}

std::optional<std::uint64_t> SentenceServiceLifecycle::AcceptingEpoch() const {
  std::lock_guard lock(mutex_);
  if (stopping_ || !accepting_)
    return std::nullopt;
  return epoch_;
}

// Refuses new requests only; a request already pending or running is left alone.
void SentenceServiceLifecycle::BeginLoading() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_)
      return;
    accepting_ = false;
    loading_ = true;
  }
  wake_.notify_all();
}

// Leaves closing_ as it is, so after a Close the service does not count as idle until
// FinishClosing, even if it has been opened again.
std::uint64_t SentenceServiceLifecycle::Open() {
  std::uint64_t epoch = 0;
  {
    std::lock_guard lock(mutex_);
    if (stopping_)
      throw std::logic_error("Sentence service is stopping");
    loading_ = false;
    accepting_ = true;
    epoch = ++epoch_;
  }
  wake_.notify_all();
  return epoch;
}

// Unlike CancelRequests and Stop, this keeps a finished result, which the client can still take
// while its service token has not stopped.
void SentenceServiceLifecycle::Close() {
  std::stop_source running(std::nostopstate);
  {
    std::lock_guard lock(mutex_);
    if (stopping_)
      return;
    accepting_ = false;
    loading_ = false;
    closing_ = true;
    DropWork(running);
  }
  running.request_stop();
  wake_.notify_all();
}

void SentenceServiceLifecycle::FinishClosing() {
  {
    std::lock_guard lock(mutex_);
    closing_ = false;
  }
  wake_.notify_all();
}

// stopping_ is never cleared, so every later Open throws and every later Request is refused.
// Calling this again is harmless, which the destructor relies on after an explicit Stop.
void SentenceServiceLifecycle::Stop() {
  std::stop_source running(std::nostopstate);
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    accepting_ = false;
    loading_ = false;
    closing_ = false;
    DropWork(running);
    completed_.reset();
  }
  running.request_stop();
  wake_.notify_all();
}

std::optional<SentenceServiceLifecycle::Job> SentenceServiceLifecycle::WaitForRequest() {
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [this] { return stopping_ || pending_.has_value(); });
  if (stopping_)
    return std::nullopt;
  // The count is read under the same lock that takes the request. If it is 5 here and another
  // Request raises it to 6, Finish drops this result and the newer request stays pending.
  Job job{std::move(*pending_), {}, requestCount_, serviceToken_};
  pending_.reset();
  // Each job needs a fresh source, because a stop once requested cannot be withdrawn.
  runningStop_ = std::stop_source();
  job.stop = runningStop_.get_token();
  busy_ = true;
  running_ = true;
  return job;
}

void SentenceServiceLifecycle::Finish(Job job, std::vector<double> scores,
                                      std::exception_ptr error) {
  {
    std::lock_guard lock(mutex_);
    // A later request, a cancellation, a close or the stop advanced the count: the result
    // answers nothing that is still asked.
    if (!stopping_ && job.count == requestCount_) {
      if (error)
        scores.clear();
      completed_ = Completion{std::move(job.request), std::move(scores), std::move(error)};
      completionStop_ = std::move(job.serviceToken);
    }
    // Cleared for discarded results too; otherwise WaitIdle would keep timing out.
    busy_ = false;
    running_ = false;
  }
  wake_.notify_all();
}

// A finished result nobody has taken yet does not count as work.
bool SentenceServiceLifecycle::Idle() const {
  return !busy_ && !loading_ && !closing_ && !pending_;
}

// Raising the count voids the running job even if the scorer ignores its stop token. The copied
// source shares its stop state with runningStop_, so the caller can stop the job after unlocking.
void SentenceServiceLifecycle::DropWork(std::stop_source& running) {
  ++requestCount_;
  pending_.reset();
  if (running_)
    running = runningStop_;
}

}  // namespace tolvane::core
