/*
 * Observers are registered on a local NotificationCenter, and the tests count which posts reach
 * them, on which thread, and whether they still do after their token is reset. A post from the
 * main thread calls them before it returns. One from another thread waits in the main queue, so
 * those tests run the main loop before they look at the result.
 */
#include "platform/notification_center.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/dispatch.h"
#include "platform/main_loop.h"

namespace tolvane::platform {
namespace {

using namespace std::chrono_literals;

TEST(NotificationCenterTest, ObserversMatchByNameAndObject) {
  // Both senders hold the same value and differ just in address, so a match has to go by identity.
  const int senderA = 0;
  const int senderB = 0;
  struct Case {
    const char* observed;
    const void* observedObject;
    const char* posted;
    const void* postedObject;
    int expected;
  } cases[] = {
      {"TolvaneSettingsChanged", nullptr, "TolvaneSettingsChanged", &senderA, 1},
      {"TolvaneSettingsChanged", &senderA, "TolvaneSettingsChanged", &senderA, 1},
      {"TolvaneSettingsChanged", &senderA, "TolvaneSettingsChanged", &senderB, 0},
      {"TolvaneSettingsChanged", &senderA, "TolvaneSettingsChanged", nullptr, 0},
      {"TolvaneSettingsChanged", nullptr, "TolvaneLexiconReloaded", &senderA, 0},
  };
  // A null observed object accepts any sender. The reverse does not hold: a post without a sender
  // misses an observer that waits for senderA.
  for (const Case& c : cases) {
    NotificationCenter center;
    int heard = 0;
    auto token =
        center.AddObserver(c.observed, c.observedObject, [&](const Notification&) { ++heard; });
    center.Post({c.posted, c.postedObject, {{"schema", "五笔86"}}});
    EXPECT_EQ(heard, c.expected) << c.observed << " / " << c.posted;
  }
}

TEST(NotificationCenterTest, MainThreadPostsAreSynchronousOthersArriveOnTheMainQueue) {
  NotificationCenter center;
  std::vector<std::string> heard;
  bool allOnMain = true;
  auto token =
      center.AddObserver("TolvaneSkinLibraryChanged", nullptr, [&](const Notification& notice) {
        allOnMain = allOnMain && IsMainThread();
        heard.push_back(notice.userInfo.value("from", ""));
      });
  center.Post({"TolvaneSkinLibraryChanged", nullptr, {{"from", "main"}}});
  EXPECT_EQ(heard, std::vector<std::string>{"main"});
  std::thread worker([&] {
    center.Post({"TolvaneSkinLibraryChanged", nullptr, {{"from", "worker"}}});
  });
  worker.join();
  // The join proves that the post was made, and the loop has not run since, so the count must
  // still be 1.
  EXPECT_EQ(heard.size(), 1u) << "a notice from another thread must wait for the main queue";
  ASSERT_TRUE(RunMainLoopUntil([&] { return heard.size() == 2; }, 5s));
  EXPECT_EQ(heard[1], "worker");
  EXPECT_TRUE(allOnMain);
}

TEST(NotificationCenterTest, RemovedObserversAreNotCalledEvenByANoticeUnderWay) {
  NotificationCenter center;
  int first = 0;
  int second = 0;
  // Declared ahead of the first observer, whose callback resets it, and filled after it, so that
  // the second observer is registered later and its turn is still to come.
  ObserverToken secondToken;
  auto firstToken =
      center.AddObserver("TolvaneFontLibraryChanged", nullptr, [&](const Notification&) {
        ++first;
        secondToken.Reset();
      });
  secondToken = center.AddObserver("TolvaneFontLibraryChanged", nullptr,
                                   [&](const Notification&) { ++second; });
  center.Post({"TolvaneFontLibraryChanged", nullptr, {}});
  EXPECT_EQ(first, 1);
  // The first callback removed the second observer during this very post, so its turn must be
  // skipped.
  EXPECT_EQ(second, 0);

  // A notice queued from another thread before its observer goes.
  std::thread worker([&] { center.Post({"TolvaneFontLibraryChanged", nullptr, {}}); });
  worker.join();
  firstToken.Reset();
  bool sentinel = false;
  // This block is queued behind the worker's notice. Once it has run, the notice has had its turn,
  // so a count still at 1 means it was dropped and not just late.
  AsyncMain([&] { sentinel = true; });
  ASSERT_TRUE(RunMainLoopUntil([&] { return sentinel; }, 5s));
  EXPECT_EQ(first, 1);
}

}  // namespace
}  // namespace tolvane::platform
