#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/learning/sentence_learning_event.h"
#include "core/learning/sentence_learning_snapshot.h"
#include "core/learning/sentence_learning_store.h"

namespace tolvane::core {

// The one thread through which this process reads and writes a learning journal. Tasks run one
// at a time in the order queued; at most kTaskLimit exist at once, the running one counted.
// Callers read the published snapshot without waiting; only UndoLast hands back a future.
// Destruction runs every queued task, then joins the thread.
class SentenceLearningWorker {
 public:
  static constexpr std::size_t kTaskLimit = 256;
  static constexpr std::chrono::nanoseconds kRefreshSpacing{999'999'999};

  // The live worker of a journal, created on demand. Paths are compared after being made
  // absolute and lexically normalised. Throws the file-system error when the path cannot be
  // made absolute.
  static std::shared_ptr<SentenceLearningWorker> Shared(const std::filesystem::path& path);

  // Waits until every live worker has run all its queued tasks, or until `deadline`; returns
  // whether all were idle. A program that ends without destroying its workers calls it, so that
  // learning already queued reaches the journals.
  static bool DrainAll(std::chrono::steady_clock::time_point deadline);

  explicit SentenceLearningWorker(std::filesystem::path path);
  ~SentenceLearningWorker();
  SentenceLearningWorker(const SentenceLearningWorker&) = delete;
  SentenceLearningWorker& operator=(const SentenceLearningWorker&) = delete;

  // Appends a task; false when the queue is full or the worker is stopping.
  bool Queue(std::function<void()> task);
  // Queues a journal re-read, at most one a second; a refused one is dropped.
  void Refresh();
  // Queues appending the events; true for an empty vector (nothing queued).
  bool Confirm(std::vector<SentenceLearningEvent> events);
  // Queues undoing the last learning record; the future holds whether one was undone, or the
  // store's error, or "Learning maintenance queue is full".
  std::future<bool> UndoLast();

  // The failure of the last confirmation whose events could not be written, or null while
  // every write succeeded; the learning status tells the user of it.
  std::exception_ptr LastWriteError() const;

  // The store's published snapshot (atomic load).
  std::shared_ptr<const SentenceLearningSnapshot> Snapshot() const { return store.snapshot(); }

 private:
  void Run();
  bool WaitUntilIdle(std::chrono::steady_clock::time_point deadline);

  SentenceLearningStore store;
  mutable std::mutex mutex;
  std::exception_ptr lastWriteError;
  std::condition_variable wake;
  std::condition_variable idle;  // signalled when the last queued task has run
  std::deque<std::function<void()>> tasks;
  bool stopping = false;
  bool running = false;
  std::chrono::steady_clock::time_point lastRefresh{};
  std::thread thread;
};

}  // namespace tolvane::core
