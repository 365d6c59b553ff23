#pragma once

// The one process-wide neural re-ranker. A loader thread of its own loads the model when the
// re-ranker is switched on and unloads it when it is switched off; every status change gets a
// new generation and is announced to the subscribers. Safe to use from any thread.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "sentence_host/neural/qwen_scorer.h"

namespace tolvane::sentence_host {

// A status observer stays registered for as long as its token lives.
using NeuralSubscription = std::shared_ptr<std::function<void()>>;

class MacSharedQwen {
 public:
  enum StatusCode : int32_t { kOff = 0, kLoading = 1, kReady = 2, kFailed = 3 };

  struct Status {
    int32_t code = kOff;
    // UTF-8 message of the failed load (status 3); empty otherwise.
    std::string error;
    // Changes with every status change, also one that repeats the code.
    uint64_t generation = 0;
  };

  // Each score call must end within this time from its start, waiting for the model included.
  static constexpr std::chrono::milliseconds kScoreDeadline{1000};

  // Makes the scorer for a model path on the loader thread; may throw std::exception.
  using Loader = std::function<std::shared_ptr<MacQwenScorer>(const std::string& modelPath)>;

  // Starts the loader thread; the model at `modelPath` (UTF-8) is not loaded before SetEnabled.
  // `loader` defaults to constructing a MacQwenScorer.
  explicit MacSharedQwen(std::string modelPath, Loader loader = {});
  // Cancels running score calls, then waits for a load in progress and joins the loader.
  ~MacSharedQwen();
  MacSharedQwen(const MacSharedQwen&) = delete;
  MacSharedQwen& operator=(const MacSharedQwen&) = delete;

  // Switches the re-ranker; a switch cancels every score call started before it. Asking for
  // the current state changes nothing and calls nobody.
  void SetEnabled(bool enabled);
  // `observer` runs after every later status change, on the thread that made it, for as long
  // as the returned token is kept.
  NeuralSubscription Subscribe(std::function<void()> observer);
  Status GetStatus() const;
  // Scores UTF-8 texts with the loaded model within kScoreDeadline. Throws std::runtime_error
  // "Q8 model not ready; retain fivegram candidates" unless switched on and ready, and the
  // errors of MacQwenScorer::Score; a switch or destruction gives the cancel error.
  std::vector<double> Score(const std::vector<std::string>& texts, const std::stop_token& stop);

 private:
  void Run();
  void Notify();
  void SetStatus(int32_t code, std::string error);

  std::vector<std::weak_ptr<std::function<void()>>> subscribers_;
  const std::string modelPath_;
  const Loader loader_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool enabled_ = false;
  bool stopping_ = false;
  bool wakeRequested_ = false;
  uint64_t requests_ = 0;
  uint64_t generations_ = 0;
  Status status_;
  std::shared_ptr<MacQwenScorer> scorer_;
  std::stop_source stopSource_;
  std::thread thread_;
};

// The instance as it is shared: whoever drops the last reference on the main thread hands the
// destruction, which waits for a running load, to the utility queue.
std::shared_ptr<MacSharedQwen> MakeSharedQwen(std::string modelPath,
                                              MacSharedQwen::Loader loader = {});

}  // namespace tolvane::sentence_host
