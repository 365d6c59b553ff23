/*
 * Drives a decode worker with a provider that blocks on a gate, so a test decides what is running
 * when a newer request, a cancellation or the destructor arrives. WaitStarted returns once enough
 * calls have entered the provider, Open lets them finish, and two vectors record which requests
 * ran and whether their stop token had fired by the time they were let go. Those vectors are
 * written under the gate's mutex; the tests read them without it only after WaitIdle or the
 * worker's destructor.
 */
#include "core/sentence/input/sentence_decode_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tolvane::core {
namespace {

using Worker = BasicSentenceDecodeWorker<int, int>;

// A provider that holds every call until released, and records what it ran.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  bool openOnStop = false;  // a stop request also releases the call
  std::vector<int> started;
  std::vector<bool> sawStop;

  Worker::Provider Provider() {
    return [this](const int& request, std::stop_token stop) -> std::shared_ptr<const int> {
      // Built before the lock and so destroyed after it. A stop already requested runs the
      // callback right here, and the destructor waits for a callback in progress on another
      // thread, so holding the mutex at either moment would deadlock.
      std::stop_callback wake(stop, [this] {
        // Taking the mutex closes the gap between the waiter testing its condition and falling
        // asleep; a notification in that gap would be lost.
        std::lock_guard guard(mutex);
        changed.notify_all();
      });
      std::unique_lock lock(mutex);
      started.push_back(request);
      changed.notify_all();
      changed.wait(lock, [&] { return open || (openOnStop && stop.stop_requested()); });
      sawStop.push_back(stop.stop_requested());
      if (request < 0)
        return nullptr;
      return std::make_shared<const int>(request * 10);
    };
  }
  void WaitStarted(std::size_t n) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return started.size() >= n; });
  }
  void Open() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};

TEST(BasicSentenceDecodeWorker, TheNewestRequestWins) {
  Gate gate;
  std::atomic<int> notified = 0;
  Worker worker(gate.Provider());
  worker.SetCompletionNotification([&] { ++notified; });
  EXPECT_EQ(worker.Submit(1), 1u);
  gate.WaitStarted(1);
  EXPECT_FALSE(worker.WaitIdle(std::chrono::milliseconds(0)));
  EXPECT_EQ(worker.Submit(2), 2u);
  // Request 1 still holds the provider, so 3 replaces the waiting 2.
  EXPECT_EQ(worker.Submit(3), 3u);
  gate.Open();
  ASSERT_TRUE(worker.WaitIdle(std::chrono::seconds(10)));
  const auto completion = worker.TakeCompleted();
  ASSERT_TRUE(completion);
  EXPECT_EQ(completion->request, 3);
  EXPECT_EQ(*completion->result, 30);
  EXPECT_EQ(gate.started, (std::vector<int>{1, 3})) << "the second never ran";
  EXPECT_EQ(gate.sawStop, (std::vector<bool>{true, false}));
  // The worker is idle once the result is published; the notification follows it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (notified == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  EXPECT_EQ(notified, 1);
  EXPECT_FALSE(worker.TakeCompleted());
}

TEST(BasicSentenceDecodeWorker, CancelledAndEmptyResultsAreNotResults) {
  Gate gate;
  Worker worker(gate.Provider());
  worker.Submit(1);
  gate.WaitStarted(1);
  worker.Cancel();
  gate.Open();
  ASSERT_TRUE(worker.WaitIdle(std::chrono::seconds(10)));
  EXPECT_FALSE(worker.TakeCompleted()) << "a cancelled request publishes nothing";

  // The gate stayed open, so this call passes straight through and returns null, which arrives as
  // a completion carrying an error.
  worker.Submit(-1);
  ASSERT_TRUE(worker.WaitIdle(std::chrono::seconds(10)));
  const auto empty = worker.TakeCompleted();
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->result);
  try {
    std::rethrow_exception(empty->error);
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Sentence decoder returned no result");
  }
  EXPECT_THROW(Worker(nullptr), std::invalid_argument);
}

TEST(BasicSentenceDecodeWorker, DestructionWaitsForTheRunningCallWithoutNotifying) {
  Gate gate;
  std::atomic<int> notified = 0;
  // This gate is never opened, so the call can end only through the stop request made at the end
  // of the scope.
  gate.openOnStop = true;
  {
    Worker worker(gate.Provider());
    worker.SetCompletionNotification([&] { ++notified; });
    worker.Submit(1);
    gate.WaitStarted(1);
  }
  EXPECT_EQ(notified, 0);
  EXPECT_EQ(gate.sawStop, (std::vector<bool>{true}));
}

}  // namespace
}  // namespace tolvane::core
