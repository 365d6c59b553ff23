/*
 * Exercises a worker that runs learning tasks one after another on its own thread, behind a
 * bounded queue. Callers hand in confirmations, undos and refreshes and read published snapshots
 * without waiting for the journal. Because tasks run in the order queued, drain() can wait for
 * earlier work by queueing a marker behind it. hold() parks the thread instead, so that queue
 * places can be counted exactly; release() must follow before the worker is destroyed, since
 * destruction runs what is still queued.
 */
#include "core/learning/sentence_learning_worker.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "learning_fixture.h"

namespace tolvane::core {
namespace {

namespace fs = std::filesystem;
using testing::kPolicy;
using testing::LearningEvent;

class LearningWorkerTest : public ::testing::Test {
 protected:
  fs::path journal() const { return folder.path() / "自学习-栖桐输入法.txt"; }

  // Queues a task that holds the thread until release() and waits until it runs.
  void hold(SentenceLearningWorker& worker) {
    std::promise<void> started;
    auto running = started.get_future();
    // The gate is copied into the task, while started is captured by reference; that works because
    // hold() does not return before the task has set it.
    ASSERT_TRUE(worker.Queue([&started, gate = gate] {
      started.set_value();
      gate.wait();
    }));
    running.wait();
  }
  // Can be called once per test, as a promise takes a single value.
  void release() { opener.set_value(); }

  // Waits until every task queued so far has run.
  static void drain(SentenceLearningWorker& worker) {
    // Needs a free place in the queue: if the marker is refused, the assertion leaves this helper
    // without waiting.
    std::promise<void> done;
    auto finished = done.get_future();
    ASSERT_TRUE(worker.Queue([&done] { done.set_value(); }));
    finished.wait();
  }

  // Queues no-op tasks until one is refused; returns how many were accepted.
  static int fill(SentenceLearningWorker& worker) {
    // The thread must be held first. A running thread would keep freeing places, and the count
    // would mean nothing.
    int accepted = 0;
    while (worker.Queue([] {}))
      ++accepted;
    return accepted;
  }

  testing::TempFolder folder;
  // Must be declared before gate, whose initialiser takes the future from it.
  std::promise<void> opener;
  std::shared_future<void> gate = opener.get_future().share();
};

TEST_F(LearningWorkerTest, SharedFindsOneWorkerPerNormalisedPath) {
  fs::create_directories(folder.path() / "sub");
  auto worker = SentenceLearningWorker::Shared(journal());
  const fs::path relative = fs::relative(journal(), fs::current_path());
  ASSERT_TRUE(relative.is_relative());
  EXPECT_EQ(SentenceLearningWorker::Shared(relative), worker);
  EXPECT_EQ(
      SentenceLearningWorker::Shared(folder.path() / "sub" / ".." / "." / "自学习-栖桐输入法.txt"),
      worker);
  EXPECT_NE(SentenceLearningWorker::Shared(folder.path() / "sub" / "自学习-栖桐输入法.txt"),
            worker);

  std::weak_ptr<SentenceLearningWorker> old = worker;
  // The event is still queued or running when the last reference goes. Destruction finishes it, so
  // the next worker finds it in the journal.
  worker->Confirm({LearningEvent("a", u"k", u"中")});
  worker.reset();
  // The lookup behind Shared() does not keep a worker alive; the test held the last reference.
  EXPECT_TRUE(old.expired());
  const auto fresh = SentenceLearningWorker::Shared(journal());
  ASSERT_NE(fresh, nullptr);
  fresh->Refresh();
  drain(*fresh);
  EXPECT_EQ(fresh->Snapshot()->score(kPolicy, u"k", u"中", u""), 9);
}

TEST_F(LearningWorkerTest, HoldsAtMostTwoHundredFiftySixTasks) {
  SentenceLearningWorker worker(journal());
  hold(worker);
  // The second holder blocks the thread again once the first task has ended.
  std::promise<void> secondStarted;
  std::promise<void> secondOpener;
  ASSERT_TRUE(worker.Queue([&secondStarted, gate2 = secondOpener.get_future().share()] {
    secondStarted.set_value();
    gate2.wait();
  }));
  // The limit of 256 counts the running task too: 1 held, 1 second holder and 254 fillers.
  EXPECT_EQ(fill(worker), 254);  // 1 running + 1 + 254 queued
  EXPECT_FALSE(worker.Confirm({LearningEvent("a", u"k", u"中")}));
  // Confirm() reports a full queue by returning false; UndoLast() returns a future in any case and
  // delivers the refusal as an exception from get().
  auto refused = worker.UndoLast();
  try {
    refused.get();
    ADD_FAILURE() << "the undo was queued";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Learning maintenance queue is full");
  }
  release();
  // Once the second task runs, the first has surely left the count. That leaves 255 tasks, hence
  // room for exactly one.
  secondStarted.get_future().wait();
  EXPECT_EQ(fill(worker), 1);  // the finished task made room for one
  // The worker's destructor runs the remaining tasks, so it would wait forever behind a closed
  // gate.
  secondOpener.set_value();
}

TEST_F(LearningWorkerTest, EmptyConfirmAndSecondRefreshQueueNothing) {
  SentenceLearningWorker worker(journal());
  hold(worker);
  // An empty list counts as success but takes no place. With the held task and a single refresh,
  // 254 places are left of 256.
  EXPECT_TRUE(worker.Confirm({}));
  worker.Refresh();
  worker.Refresh();  // within a second of the first
  EXPECT_EQ(fill(worker), 254);
  release();
}

TEST_F(LearningWorkerTest, RefreshPublishesTheJournal) {
  {
    SentenceLearningStore writer(journal());
    writer.confirm({LearningEvent("a", u"k", u"中", u"", 3)});
  }
  SentenceLearningWorker worker(journal());
  // Constructing a worker does not publish what the journal holds; that takes a refresh.
  EXPECT_TRUE(worker.Snapshot()->empty());
  worker.Refresh();
  drain(worker);
  EXPECT_EQ(worker.Snapshot()->score(kPolicy, u"k", u"中", u""), 13);
}

TEST_F(LearningWorkerTest, DestructionRunsQueuedConfirmations) {
  auto worker = std::make_unique<SentenceLearningWorker>(journal());
  hold(*worker);
  ASSERT_TRUE(worker->Confirm({LearningEvent("a", u"k", u"中")}));
  ASSERT_TRUE(worker->Confirm({LearningEvent("b", u"k", u"国")}));
  // Both confirmations are certain to be waiting until here, so it is the destructor that has to
  // see them through.
  release();
  worker.reset();
  const auto parsed = SentenceLearningStore::parse(testing::ReadWholeFile(journal()), true);
  ASSERT_EQ(parsed.events.size(), 2u);
  EXPECT_EQ(parsed.events[1].id, "b");
}

// A program that ends without destroying its workers drains them first, within a bound.
TEST_F(LearningWorkerTest, DrainAllWaitsForQueuedLearningUntilTheDeadline) {
  auto worker = SentenceLearningWorker::Shared(journal());
  hold(*worker);
  ASSERT_TRUE(worker->Confirm({LearningEvent("a", u"k", u"中")}));
  using Clock = std::chrono::steady_clock;
  // The thread is held, so the queue cannot empty and the call gives up at its deadline.
  EXPECT_FALSE(SentenceLearningWorker::DrainAll(Clock::now() + std::chrono::milliseconds(20)));
  release();
  EXPECT_TRUE(SentenceLearningWorker::DrainAll(Clock::now() + std::chrono::seconds(60)));
  // The worker is still alive here, so the row was written because of the drain and not by a
  // destructor.
  const auto parsed = SentenceLearningStore::parse(testing::ReadWholeFile(journal()), true);
  ASSERT_EQ(parsed.events.size(), 1u);
  EXPECT_EQ(parsed.events[0].id, "a");
}

TEST_F(LearningWorkerTest, UndoAnswersThroughItsFuture) {
  SentenceLearningWorker worker(journal());
  EXPECT_FALSE(worker.UndoLast().get());
  worker.Confirm({LearningEvent("a", u"k", u"中")});
  // The undo is queued behind the confirmation and therefore sees its event.
  EXPECT_TRUE(worker.UndoLast().get());
  EXPECT_TRUE(worker.Snapshot()->empty());
  EXPECT_FALSE(worker.UndoLast().get());

  // The added row is closed by a line feed, so it is an error and not a torn tail. The exception
  // rises on the worker's thread and reaches the caller through get().
  testing::AppendToFile(journal(), "学习\tbroken\n");
  auto failed = worker.UndoLast();
  EXPECT_THROW(failed.get(), std::runtime_error);
}

TEST_F(LearningWorkerTest, FailedTasksAreLoggedWithoutTypedTextAndTheThreadGoesOn) {
  testing::WriteWholeFile(journal(), "学习\tbroken\n");
  std::ostringstream log;
  // Swapped before the worker starts and put back after it is gone, so its thread never writes to
  // a stream buffer that is being exchanged.
  std::streambuf* const saved = std::cerr.rdbuf(log.rdbuf());
  {
    SentenceLearningWorker worker(journal());
    // True means queued, not written: this confirmation fails later, on the worker's thread, when
    // it meets the broken row.
    EXPECT_TRUE(worker.Confirm({LearningEvent("a", u"secretcode", u"机密")}));
    EXPECT_TRUE(worker.Queue([] { throw std::logic_error("task failure"); }));
    drain(worker);
    // The drain above ensures that the first confirmation has failed on the broken journal before
    // it is removed. The next one can then start a new journal.
    fs::remove(journal());
    EXPECT_TRUE(worker.Confirm({LearningEvent("b", u"k", u"中")}));
    drain(worker);
    EXPECT_EQ(worker.Snapshot()->score(kPolicy, u"k", u"中", u""), 9);
  }
  std::cerr.rdbuf(saved);
  const std::string text = log.str();
  EXPECT_NE(text.find("Invalid learning text row"), std::string::npos) << text;
  EXPECT_EQ(text.find("secretcode"), std::string::npos);
  EXPECT_EQ(text.find("机密"), std::string::npos);
}

TEST_F(LearningWorkerTest, ManyThreadsConfirmWhileReadersLoadSnapshots) {
  const auto worker = SentenceLearningWorker::Shared(journal());
  constexpr int kThreads = 4;
  constexpr int kEach = 25;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    double seen = 0;
    while (!done.load())
      seen = std::max(seen, worker->Snapshot()->score(kPolicy, u"k0", u"中", u""));
    // 27 is the score that all 25 events of one code reach together, so no snapshot seen along the
    // way may exceed it.
    EXPECT_LE(seen, 27);
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      const auto mine = SentenceLearningWorker::Shared(journal());
      for (int i = 0; i < kEach; ++i) {
        // Ids run from 0-0 to 3-24 without repeats, so none is skipped as already recorded and 100
        // rows must result.
        const std::string id = std::to_string(t) + "-" + std::to_string(i);
        // The 100 confirmations and the few refreshes let through fit below the 256 places, so
        // none may be refused.
        EXPECT_TRUE(mine->Confirm({LearningEvent(id, u"k" + std::u16string(1, u'0' + t), u"中")}));
        mine->Refresh();
      }
    });
  }
  for (std::thread& writer : writers)
    writer.join();
  // Comes after the joins: once the writers have ended, the marker stands behind every
  // confirmation.
  drain(*worker);
  done = true;
  reader.join();
  const auto parsed = SentenceLearningStore::parse(testing::ReadWholeFile(journal()), true);
  EXPECT_EQ(parsed.events.size(), static_cast<std::size_t>(kThreads * kEach));
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(worker->Snapshot()->score(kPolicy, u"k" + std::u16string(1, u'0' + t), u"中", u""),
              27);
  }
}

}  // namespace
}  // namespace tolvane::core
