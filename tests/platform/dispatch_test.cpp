#include "platform/dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/main_loop.h"
#include "platform/timer.h"

namespace tolvane::platform {
namespace {

using namespace std::chrono_literals;
constexpr auto kDeadline = 5s;

TEST(DispatchTest, MainQueueRunsLaterInOrderOnTheMainThread) {
  std::vector<int> ran;
  for (int i = 0; i < 3; ++i)
    AsyncMain([&ran, i] { ran.push_back(i); });
  EXPECT_TRUE(ran.empty()) << "a queued block must not run inside AsyncMain";

  std::atomic<bool> onMain{false};
  std::thread worker([&] {
    AsyncMain([&] {
      onMain = IsMainThread();
      ran.push_back(3);
    });
  });
  worker.join();
  ASSERT_TRUE(RunMainLoopUntil([&] { return ran.size() == 4; }, kDeadline));
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_TRUE(onMain);
}

TEST(DispatchTest, MainThreadAssertionThrowsOnlyOffTheMainThread) {
  EXPECT_NO_THROW(AssertMainThread("belongs to the main thread"));
  std::string thrown;
  std::thread worker([&] {
    try {
      AssertMainThread("Candidate presentation belongs to the main thread");
    } catch (const std::logic_error& error) {
      thrown = error.what();
    }
  });
  worker.join();
  EXPECT_EQ(thrown, "Candidate presentation belongs to the main thread");
}

// Each block waits for the other: a queue that ran them one after another would time out.
TEST(DispatchTest, GlobalQueuesRunBlocksInParallelOffTheMainThread) {
  for (QueueClass queueClass : {QueueClass::kUtility, QueueClass::kUserInitiated}) {
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0;
    int metEachOther = 0;
    bool anyOnMain = false;
    for (int i = 0; i < 2; ++i) {
      AsyncGlobal(queueClass, [&] {
        std::unique_lock lock(mutex);
        anyOnMain = anyOnMain || IsMainThread();
        ++arrived;
        changed.notify_all();
        if (changed.wait_for(lock, kDeadline, [&] { return arrived == 2; }))
          ++metEachOther;
        changed.notify_all();
      });
    }
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 2 * kDeadline, [&] { return metEachOther == 2; }));
    EXPECT_FALSE(anyOnMain);
  }
}

TEST(DispatchTest, SerialQueueRunsOneBlockAtATimeInOrderAndDrainsOnDestruction) {
  std::vector<int> ran;
  std::atomic<int> running{0};
  std::atomic<int> mostRunning{0};
  {
    SerialQueue queue("org.tolvane.construction");
    EXPECT_EQ(queue.Label(), "org.tolvane.construction");
    for (int i = 0; i < 200; ++i) {
      queue.Async([&, i] {
        mostRunning = std::max(mostRunning.load(), ++running);
        ran.push_back(i);
        --running;
      });
    }
  }
  ASSERT_EQ(ran.size(), 200u);
  for (int i = 0; i < 200; ++i)
    EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);
  EXPECT_EQ(mostRunning, 1);
}

TEST(DispatchTest, QuitAskedBeforeTheLoopRunsEndsIt) {
  std::thread worker([] { QuitMainLoop(); });
  worker.join();
  bool timedOut = false;
  Timer safety = Timer::OneShot(kDeadline, [&] {
    timedOut = true;
    QuitMainLoop();
  });
  RunMainLoop();
  EXPECT_FALSE(timedOut) << "the quit asked for before the loop ran was lost";
}

TEST(TimerTest, OneShotFiresOnceAndRepeatingStopsWhenCancelledFromItsCallback) {
  int once = 0;
  int repeats = 0;
  bool sentinel = false;
  Timer oneShot = Timer::OneShot(5ms, [&] { ++once; });
  Timer repeating;
  repeating = Timer::Repeating(5ms, [&] {
    if (++repeats == 3)
      repeating.Cancel();
  });
  // Fires well after both would have fired again had they not stopped.
  Timer last = Timer::OneShot(80ms, [&] { sentinel = true; });
  ASSERT_TRUE(RunMainLoopUntil([&] { return sentinel; }, kDeadline));
  EXPECT_EQ(once, 1);
  EXPECT_EQ(repeats, 3);
  EXPECT_FALSE(oneShot.IsActive());
  EXPECT_FALSE(repeating.IsActive());
}

TEST(TimerTest, DestroyedOrReplacedTimersNeverFire) {
  bool destroyedFired = false;
  bool replacedFired = false;
  bool replacementFired = false;
  bool selfDestroyedRan = false;
  bool sentinel = false;
  {
    Timer doomed = Timer::OneShot(5ms, [&] { destroyedFired = true; });
  }
  Timer replaced = Timer::OneShot(5ms, [&] { replacedFired = true; });
  replaced = Timer::OneShot(10ms, [&] { replacementFired = true; });
  // A timer whose owner goes away inside its callback.
  auto owner = std::make_unique<Timer>();
  *owner = Timer::Repeating(5ms, [&] {
    selfDestroyedRan = true;
    owner.reset();
  });
  Timer last = Timer::OneShot(60ms, [&] { sentinel = true; });
  ASSERT_TRUE(RunMainLoopUntil([&] { return sentinel; }, kDeadline));
  EXPECT_FALSE(destroyedFired);
  EXPECT_FALSE(replacedFired);
  EXPECT_TRUE(replacementFired);
  EXPECT_TRUE(selfDestroyedRan);
  EXPECT_EQ(owner, nullptr);
}

// A block that exit must wait for, held until exit has begun. Leaked on purpose: read by exit
// handlers after every static has gone.
struct ExitGate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  bool finished = false;
};
ExitGate& Gate() {
  static auto* gate = new ExitGate;
  return *gate;
}

// Waits until exit has begun, for a block that exit must wait for.
void WaitForExit() {
  std::unique_lock lock(Gate().mutex);
  Gate().changed.wait(lock, [] { return Gate().open; });
}

void Finish() {
  std::lock_guard lock(Gate().mutex);
  Gate().finished = true;
}

// Exits with 0 only when what `queue` queued ran to its end before exit finished.
void ExitWhileQueuedWorkRuns(void (*queue)()) {
  std::atexit([] {  // runs last
    std::lock_guard lock(Gate().mutex);
    std::_Exit(Gate().finished ? 0 : 3);
  });
  queue();
  std::atexit([] {  // runs first: the blocks go on during exit
    std::lock_guard lock(Gate().mutex);
    Gate().open = true;
    Gate().changed.notify_all();
  });
  std::exit(0);
}

TEST(DispatchTest, ProcessExitWaitsForABlockQueuedToBeAwaited) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ExitWhileQueuedWorkRuns([] {
                AsyncGlobalAwaitedAtExit(QueueClass::kUtility, [] {
                  WaitForExit();
                  Finish();
                });
              }),
              ::testing::ExitedWithCode(0), "");
}

// A block that ends the process: exit's drain does not wait for it.
void ExitFromAGlobalBlock() {
  std::atexit([] { std::_Exit(0); });  // runs last
  AsyncGlobal(QueueClass::kUtility, [] { std::exit(3); });
  std::unique_lock lock(Gate().mutex);
  Gate().changed.wait(lock, [] { return false; });
}

// Exit drains the global queues, a block that a block queues too, though it was not asked to
// wait for them.
TEST(DispatchTest, ProcessExitDrainsTheGlobalQueues) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ExitWhileQueuedWorkRuns([] {
                AsyncGlobal(QueueClass::kUserInitiated, [] {
                  WaitForExit();
                  AsyncGlobal(QueueClass::kUtility, Finish);
                });
              }),
              ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(ExitFromAGlobalBlock(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tolvane::platform
