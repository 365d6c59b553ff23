/*
 * Keeps a model loaded or unloaded to match an on/off switch, with the slow work on a loader
 * thread. SetEnabled records the wish under the mutex, cancels running score calls and wakes Run,
 * which unloads, loads and publishes the outcome. Score borrows the current scorer and works on it
 * without the mutex. Stop requests, loads and observers likewise run with the mutex released,
 * because they may take long or call back into the object.
 */
#include "sentence_host/neural/shared_qwen.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

#include "platform/dispatch.h"

namespace tolvane::sentence_host {
namespace {

struct StopForwarder {
  std::stop_source& target;
  void operator()() const noexcept { target.request_stop(); }
};

}  // namespace

// thread_ is declared last in the class, so Run starts only after the other members are built.
MacSharedQwen::MacSharedQwen(std::string modelPath, Loader loader)
    : modelPath_(std::move(modelPath)),
      loader_(loader
                  ? std::move(loader)
                  : [](const std::string& path) { return std::make_shared<MacQwenScorer>(path); }),
      thread_([this] { Run(); }) {}

MacSharedQwen::~MacSharedQwen() {
  std::stop_source running;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    running = stopSource_;
  }
  running.request_stop();
  wake_.notify_all();
  thread_.join();
}

void MacSharedQwen::SetEnabled(bool enabled) {
  std::stop_source previous;
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || enabled_ == enabled)
      return;
    // Score calls already running hold tokens of the old source; calls made after the switch get
    // the new one and are not canceled with them.
    previous = std::exchange(stopSource_, std::stop_source());
    enabled_ = enabled;
    wakeRequested_ = true;
    // The count reveals an overtaken load where enabled_ cannot. If a load starts at request 1 and
    // the switch goes off (2) and on again (3), enabled_ is true as before, but 1 differs from 3,
    // so Run drops that result and loads anew.
    ++requests_;
    SetStatus(enabled ? kLoading : kOff, {});
  }
  previous.request_stop();
  wake_.notify_all();
  Notify();
}

NeuralSubscription MacSharedQwen::Subscribe(std::function<void()> observer) {
  auto subscription = std::make_shared<std::function<void()>>(std::move(observer));
  std::lock_guard lock(mutex_);
  subscribers_.push_back(subscription);
  return subscription;
}

MacSharedQwen::Status MacSharedQwen::GetStatus() const {
  std::lock_guard lock(mutex_);
  return status_;
}

std::vector<double> MacSharedQwen::Score(const std::vector<std::string>& texts,
                                         const std::stop_token& stop) {
  const auto start = std::chrono::steady_clock::now();
  std::shared_ptr<MacQwenScorer> scorer;
  std::stop_token switched;
  {
    std::lock_guard lock(mutex_);
    if (!enabled_ || status_.code != kReady || !scorer_)
      throw std::runtime_error("Q8 model not ready; retain fivegram candidates");
    // The copy keeps the model alive for this call even if Run lets go of scorer_ meanwhile.
    scorer = scorer_;
    switched = stopSource_.get_token();
  }
  std::stop_source call;
  // A callback on a token that has already been stopped runs at once, so a switch made since the
  // mutex was released still cancels this call. Both callbacks must be declared after `call`,
  // which they refer to: they are destroyed before it.
  const std::stop_callback byCaller(stop, StopForwarder{call});
  const std::stop_callback bySwitch(switched, StopForwarder{call});
  return scorer->Score(texts, call.get_token(), start + kScoreDeadline);
}

// Status changes happen with the mutex held.
void MacSharedQwen::SetStatus(int32_t code, std::string error) {
  // The first change gets generation 1, as the initial status has 0: switching on gives {kLoading,
  // 1}, and a successful load {kReady, 2}.
  status_ = Status{code, std::move(error), ++generations_};
}

void MacSharedQwen::Run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    wake_.wait(lock, [this] { return wakeRequested_ || stopping_; });
    if (!wakeRequested_)
      break;
    std::shared_ptr<MacQwenScorer> previous = std::move(scorer_);
    const bool enable = enabled_;
    const uint64_t request = requests_;
    wakeRequested_ = false;
    lock.unlock();

    previous.reset();  // unloaded now, or by the last score call still holding it
    std::shared_ptr<MacQwenScorer> loaded;
    std::string error;
    if (enable) {
      try {
        loaded = loader_(modelPath_);
      } catch (const std::exception& e) {
        error = e.what();
      }
    }

    lock.lock();
    if (requests_ == request && !stopping_) {
      scorer_ = loaded;
      SetStatus(!enable ? kOff : (loaded ? kReady : kFailed), std::move(error));
    }
    lock.unlock();
    loaded.reset();  // a load overtaken by a newer switch is dropped here
    Notify();
    lock.lock();
  }
}

void MacSharedQwen::Notify() {
  std::vector<std::shared_ptr<std::function<void()>>> observers;
  {
    std::lock_guard lock(mutex_);
    std::erase_if(subscribers_, [&](const std::weak_ptr<std::function<void()>>& weak) {
      std::shared_ptr<std::function<void()>> observer = weak.lock();
      if (!observer)
        return true;
      // Holding the function keeps it valid during the call, but an observer whose token is
      // dropped after this point may still run once.
      observers.push_back(std::move(observer));
      return false;
    });
  }
  for (const auto& observer : observers) {
    if (!*observer)
      continue;
    try {
      (*observer)();
    } catch (...) {
      // One failing observer neither ends the loader nor keeps the others from hearing.
    }
  }
}

std::shared_ptr<MacSharedQwen> MakeSharedQwen(std::string modelPath, MacSharedQwen::Loader loader) {
  return std::shared_ptr<MacSharedQwen>(
      new MacSharedQwen(std::move(modelPath), std::move(loader)), [](MacSharedQwen* instance) {
        if (platform::IsMainThread())
          platform::AsyncGlobalAwaitedAtExit(platform::QueueClass::kUtility,
                                             [instance] { delete instance; });
        else
          delete instance;
      });
}

}  // namespace tolvane::sentence_host
