#pragma once

// A shared neural scoring service that a sentence input can use in place of its own neural
// worker. It keeps one pending request and one completion, and refuses requests while the
// service is unavailable: loading, closed, stopping, or its service token reports a stop.
//
// Client side (the sentence host thread): Request, CancelRequests, TakeCompleted, WaitIdle and
// AcceptingEpoch. Service side (whoever owns the service): the lifecycle transitions BeginLoading,
// Open, Close, FinishClosing and Stop, and a serving thread that loops on WaitForRequest and
// Finish. Each Open starts a new epoch; a client compares the epoch it was given with the
// current one to tell that an earlier service instance will never answer it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

#include "core/sentence/input/sentence_composition_request.h"

namespace tolvane::core {

class SentenceServiceLifecycle {
 public:
  // Returns the stop token of the service instance in force; a stopped token refuses requests.
  using ServiceTokenSource = std::function<std::stop_token()>;

  struct Completion {
    SentenceNeuralRequest request;
    std::vector<double> scores;  // empty when scoring failed
    std::exception_ptr error;
  };

  // A request taken by the serving thread. `stop` fires when the request is cancelled or the
  // service closes or stops; the serving thread hands the job back to Finish.
  struct Job {
    SentenceNeuralRequest request;
    std::stop_token stop;
    std::uint64_t count = 0;       // the request count it was taken at
    std::stop_token serviceToken;  // the instance that accepted it; its stop voids the result
  };

  // Throws std::invalid_argument "Sentence service token source is required" when empty.
  explicit SentenceServiceLifecycle(ServiceTokenSource source);
  ~SentenceServiceLifecycle();  // Stop(); the serving thread must have returned by then
  SentenceServiceLifecycle(const SentenceServiceLifecycle&) = delete;
  SentenceServiceLifecycle& operator=(const SentenceServiceLifecycle&) = delete;

  // Client side.
  std::optional<std::uint64_t> Request(SentenceNeuralRequest request);  // the epoch, or refused
  void CancelRequests();
  std::optional<Completion> TakeCompleted();
  bool WaitIdle(std::chrono::milliseconds timeout);
  std::optional<std::uint64_t> AcceptingEpoch() const;  // empty while refusing

  // Service side.
  void BeginLoading();                  // busy until Open or Close; requests are refused meanwhile
  std::uint64_t Open();                 // accepting from now on, in a new epoch, which is returned
  void Close();                         // refuse, drop pending work, stop the running request
  void FinishClosing();                 // the service has released what it held
  void Stop();                          // for good: refuse, drop everything, release WaitForRequest
  std::optional<Job> WaitForRequest();  // blocks for a pending request; empty once stopping
  void Finish(Job job, std::vector<double> scores, std::exception_ptr error);

 private:
  bool Idle() const;
  void DropWork(std::stop_source& running);  // under the mutex; the caller stops `running`

  ServiceTokenSource serviceTokenSource_;
  std::stop_token serviceToken_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool accepting_ = false;
  bool stopping_ = false;
  bool busy_ = false;     // a request is taken and not yet finished
  bool running_ = false;  // that request's stop source is live
  bool loading_ = false;  // the service is coming up
  bool closing_ = false;  // the service is going down
  std::uint64_t epoch_ = 0;
  std::uint64_t requestCount_ = 0;
  std::optional<SentenceNeuralRequest> pending_;
  std::optional<Completion> completed_;
  std::stop_token completionStop_;
  std::stop_source runningStop_;
};

}  // namespace tolvane::core
