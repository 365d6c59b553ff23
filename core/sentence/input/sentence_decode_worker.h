#pragma once

// A background worker that keeps slow sentence work off the host thread: one thread, at most
// one pending request and one finished result. The newest request wins: a submission replaces
// the pending request, stops the running one and makes every older result unpublishable. The
// owner learns of a result through the completion notification (called on the worker thread,
// outside the mutex) and takes it on its own thread.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <thread>
#include <utility>

namespace tolvane::core {

template <typename Result, typename RequestType>
struct BasicSentenceDecodeCompletion {
  std::uint64_t generation = 0;
  RequestType request;
  std::shared_ptr<const Result> result;  // empty when the provider failed
  std::exception_ptr error;
};

template <typename Result, typename RequestType>
class BasicSentenceDecodeWorker {
 public:
  using Completion = BasicSentenceDecodeCompletion<Result, RequestType>;
  using Provider =
      std::function<std::shared_ptr<const Result>(const RequestType&, std::stop_token)>;

  struct Request {
    std::uint64_t generation = 0;
    RequestType request;
    std::stop_token stop;
  };

  // Throws std::invalid_argument "Sentence decode provider is required" for an empty provider.
  explicit BasicSentenceDecodeWorker(Provider provider) : provider_(std::move(provider)) {
    if (!provider_)
      throw std::invalid_argument("Sentence decode provider is required");
    thread_ = std::thread([this] { Run(); });
  }

  ~BasicSentenceDecodeWorker() {
    std::stop_source current;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      pending_.reset();
      completed_.reset();
      current = current_;
    }
    current.request_stop();
    wake_.notify_all();
    thread_.join();
  }

  BasicSentenceDecodeWorker(const BasicSentenceDecodeWorker&) = delete;
  BasicSentenceDecodeWorker& operator=(const BasicSentenceDecodeWorker&) = delete;

  // Returns the request's generation; std::overflow_error "Sentence generation exhausted".
  std::uint64_t Submit(RequestType request) {
    std::stop_source next;
    std::stop_source previous;
    std::uint64_t g = 0;
    {
      std::lock_guard lock(mutex_);
      CheckGeneration();
      g = ++generation_;
      previous = std::exchange(current_, next);
      pending_ = Request{g, std::move(request), next.get_token()};
      completed_.reset();
    }
    previous.request_stop();
    wake_.notify_all();
    return g;
  }

  void Cancel() {
    std::stop_source current;
    {
      std::lock_guard lock(mutex_);
      CheckGeneration();
      ++generation_;
      pending_.reset();
      completed_.reset();
      current = current_;
    }
    current.request_stop();
    wake_.notify_all();
  }

  // True when nothing is pending or running, waiting at most `timeout`.
  bool WaitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return wake_.wait_for(lock, timeout, [this] { return !busy_ && !pending_; });
  }

  std::optional<Completion> TakeCompleted() {
    std::lock_guard lock(mutex_);
    return std::exchange(completed_, std::nullopt);
  }

  void SetCompletionNotification(std::function<void()> notification) {
    std::lock_guard lock(mutex_);
    notification_ = std::move(notification);
  }

 private:
  void CheckGeneration() const {
    if (generation_ == std::numeric_limits<std::uint64_t>::max()) {
      throw std::overflow_error("Sentence generation exhausted");
    }
  }

  void Run() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return stopping_ || pending_.has_value(); });
      if (stopping_)
        return;
      Request taken = std::move(*pending_);
      pending_.reset();
      busy_ = true;
      lock.unlock();

      Completion completion{taken.generation, std::move(taken.request), nullptr, nullptr};
      try {
        completion.result = provider_(completion.request, taken.stop);
        if (!completion.result)
          throw std::runtime_error("Sentence decoder returned no result");
      } catch (...) {
        completion.result.reset();
        completion.error = std::current_exception();
      }

      lock.lock();
      std::function<void()> notify;
      const bool published = !stopping_ && completion.generation == generation_;
      if (published) {
        completed_ = std::move(completion);
        notify = notification_;
      }
      busy_ = false;
      lock.unlock();
      wake_.notify_all();
      if (published && notify)
        notify();
      lock.lock();
    }
  }

  std::function<void()> notification_;
  Provider provider_;
  std::stop_source current_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::uint64_t generation_ = 0;
  bool busy_ = false;
  bool stopping_ = false;
  std::optional<Request> pending_;
  std::optional<Completion> completed_;
  std::thread thread_;
};

}  // namespace tolvane::core
