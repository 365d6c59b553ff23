/*
 * Runs journal operations on a background thread, one worker per journal path, so that callers
 * need not wait for the disk. Shared finds or creates the worker; Refresh, Confirm and UndoLast
 * queue tasks, and Run carries them out in order. One mutex guards the queue and its flags, and
 * tasks run with it released.
 */
#include "core/learning/sentence_learning_worker.h"

#include <iostream>
#include <map>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace tolvane::core {
namespace {

// Failures of background tasks reach nobody else; the message names the operation and the
// error, never the learned text.
void LogFailure(const char* operation, const std::exception& error) {
  std::cerr << "Tolvane: learning " << operation << " failed: " << error.what() << '\n';
}

// The workers by journal; never destroyed, since workers may outlive main().
struct Registry {
  std::mutex mutex;
  std::map<fs::path, std::weak_ptr<SentenceLearningWorker>> workers;
  std::vector<std::shared_ptr<SentenceLearningWorker>> kept;  // busy when the program ended

  static Registry& Shared() {
    static auto* registry = new Registry;
    return *registry;
  }
};

}  // namespace

std::shared_ptr<SentenceLearningWorker> SentenceLearningWorker::Shared(const fs::path& path) {
  Registry& registry = Registry::Shared();
  const std::lock_guard guard(registry.mutex);
  // Paths are compared as text after normalising, so a/../b and b share a worker, while a symbolic
  // link gets its own.
  const fs::path key = fs::absolute(path).lexically_normal();
  std::weak_ptr<SentenceLearningWorker>& entry = registry.workers[key];
  if (auto live = entry.lock())
    return live;
  auto worker = std::make_shared<SentenceLearningWorker>(key);
  entry = worker;
  return worker;
}

bool SentenceLearningWorker::DrainAll(std::chrono::steady_clock::time_point deadline) {
  std::vector<std::shared_ptr<SentenceLearningWorker>> live;
  {
    Registry& registry = Registry::Shared();
    const std::lock_guard guard(registry.mutex);
    for (const auto& [path, worker] : registry.workers) {
      if (auto held = worker.lock())
        live.push_back(std::move(held));
    }
  }
  bool idle = true;
  // The wait stands before &&, so later workers are still checked after one has missed the shared
  // deadline.
  for (const auto& worker : live)
    idle = worker->WaitUntilIdle(deadline) && idle;
  // Letting go of the last holder destroys a worker, which joins its thread. After the deadline
  // a busy worker is kept for the process's life instead, so that its end waits no longer.
  if (!idle) {
    Registry& registry = Registry::Shared();
    const std::lock_guard guard(registry.mutex);
    registry.kept.insert(registry.kept.end(), live.begin(), live.end());
  }
  return idle;
}

bool SentenceLearningWorker::WaitUntilIdle(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex);
  return idle.wait_until(lock, deadline, [this] { return tasks.empty() && !running; });
}

SentenceLearningWorker::SentenceLearningWorker(fs::path path)
    : store(std::move(path)), thread([this] { Run(); }) {}

SentenceLearningWorker::~SentenceLearningWorker() {
  {
    const std::lock_guard guard(mutex);
    stopping = true;
  }
  wake.notify_one();
  // Run leaves its loop once the queue is empty, so join also waits for tasks already queued. They
  // capture a plain this, which the join keeps valid for them.
  thread.join();
}

bool SentenceLearningWorker::Queue(std::function<void()> task) {
  {
    const std::lock_guard guard(mutex);
    // The running task counts too: while one runs, kTaskLimit - 1 others fit.
    if (stopping || tasks.size() + (running ? 1 : 0) >= kTaskLimit)
      return false;
    tasks.push_back(std::move(task));
  }
  wake.notify_one();
  return true;
}

void SentenceLearningWorker::Run() {
  std::unique_lock lock(mutex);
  for (;;) {
    wake.wait(lock, [this] { return stopping || !tasks.empty(); });
    if (tasks.empty())
      return;
    std::function<void()> task = std::move(tasks.front());
    tasks.pop_front();
    // Set under the same lock as the pop, so WaitUntilIdle cannot mistake the emptied queue for
    // finished work.
    running = true;
    // Tasks may lock the mutex themselves, as Confirm's error path does, and would block if it
    // were still held.
    lock.unlock();
    try {
      task();
    } catch (...) {
      // Each task reports its own failures; nothing may end the thread.
    }
    // Frees the captured events or promise before the worker is reported idle.
    task = nullptr;
    lock.lock();
    running = false;
    if (tasks.empty())
      idle.notify_all();
  }
}

void SentenceLearningWorker::Refresh() {
  {
    const std::lock_guard guard(mutex);
    const auto now = std::chrono::steady_clock::now();
    if (now - lastRefresh <= kRefreshSpacing)
      return;
    lastRefresh = now;
  }
  Queue([this] {
    try {
      store.refresh();
    } catch (const std::exception& error) {
      LogFailure("refresh", error);
    }
  });
}

bool SentenceLearningWorker::Confirm(std::vector<SentenceLearningEvent> events) {
  if (events.empty())
    return true;
  // A true result means queued, not written; a write that fails later shows up in LastWriteError.
  return Queue([this, events = std::move(events)] {
    try {
      store.confirm(events);
    } catch (const std::exception& error) {
      LogFailure("confirmation", error);
      const std::lock_guard guard(mutex);
      lastWriteError = std::current_exception();
    }
  });
}

std::exception_ptr SentenceLearningWorker::LastWriteError() const {
  const std::lock_guard guard(mutex);
  return lastWriteError;
}

std::future<bool> SentenceLearningWorker::UndoLast() {
  // std::function needs a copyable callable and a promise can only be moved, hence the shared
  // pointer.
  auto promise = std::make_shared<std::promise<bool>>();
  std::future<bool> result = promise->get_future();
  const bool queued = Queue([this, promise] {
    try {
      promise->set_value(store.undoLast());
    } catch (...) {
      promise->set_exception(std::current_exception());
    }
  });
  // A refused task did not run, so the promise is still unset and can carry the error to the
  // caller.
  if (!queued) {
    promise->set_exception(
        std::make_exception_ptr(std::runtime_error("Learning maintenance queue is full")));
  }
  return result;
}

}  // namespace tolvane::core
