/*
 * Implements a loader that blocks at a gate until the test opens it, and a counter of callback
 * calls. Each object guards its state with its own mutex and signals changes through one condition
 * variable. Loaders and callbacks keep a bare pointer to their object, so it must outlive them.
 */
#include "load_gate_fixture.h"

#include <chrono>
#include <stdexcept>

namespace tolvane::sentence_host::testing {
namespace {

constexpr std::chrono::seconds kWait{30};

}  // namespace

// Lives inside the loader function; its destruction marks the loader's.
struct LoadGate::Sentinel {
  explicit Sentinel(LoadGate* gate) : gate_(gate) {}
  Sentinel(const Sentinel&) = delete;
  Sentinel& operator=(const Sentinel&) = delete;
  ~Sentinel() {
    // Notifies under the lock: the woken test may destroy the gate as soon as it runs.
    std::lock_guard lock(gate_->mutex_);
    gate_->destroyed_ = true;
    gate_->destroyedOn_ = std::this_thread::get_id();
    gate_->changed_.notify_all();
  }
  LoadGate* gate_;
};

MacSharedQwen::Loader LoadGate::Loader(std::filesystem::path model) {
  // Copies of the loader share one sentinel, so destruction is recorded when the last copy goes,
  // not with each temporary.
  auto sentinel = std::make_shared<Sentinel>(this);
  return [this, sentinel, model](const std::string&) -> std::shared_ptr<MacQwenScorer> {
    {
      std::unique_lock lock(mutex_);
      entered_ = true;
      changed_.notify_all();
      // The result is ignored: after 30 s the load proceeds even if the gate is closed. Waiting
      // releases the mutex, so `Open` can take it.
      changed_.wait_for(lock, kWait, [this] { return open_; });
    }
    if (model.empty())
      throw std::runtime_error("cannot load Qwen model");
    return std::make_shared<MacQwenScorer>(model);
  };
}

bool LoadGate::WaitEntered() {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, kWait, [this] { return entered_; });
}

void LoadGate::Open() {
  {
    std::lock_guard lock(mutex_);
    open_ = true;
  }
  changed_.notify_all();
}

bool LoadGate::WaitLoaderDestroyed() {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, kWait, [this] { return destroyed_; });
}

std::thread::id LoadGate::LoaderDestroyedOn() {
  std::lock_guard lock(mutex_);
  return destroyedOn_;
}

std::function<void()> CallCounter::Callback() {
  return [this] {
    std::lock_guard lock(mutex_);
    ++count_;
    changed_.notify_all();
  };
}

int CallCounter::Count() {
  std::lock_guard lock(mutex_);
  return count_;
}

bool CallCounter::WaitFor(int count, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return count_ >= count; });
}

}  // namespace tolvane::sentence_host::testing
