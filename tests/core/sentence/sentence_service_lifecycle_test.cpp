// The shared neural service's slots: requests are refused while the service is unavailable, the
// newest request wins, cancellation and a stopped service instance void results, and WaitIdle
// counts the service's own busy phases.

#include "core/sentence/input/sentence_service_lifecycle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace tolvane::core {
namespace {

using namespace std::chrono_literals;

// The generation is the only thing that differs between requests, so the tests tell by it which
// one was served.
SentenceNeuralRequest Asked(std::uint64_t generation) {
  SentenceNeuralRequest request;
  request.texts = {u"甲", u"乙"};
  request.request.generation = generation;
  return request;
}

// A service whose instance token the test controls.
struct Service {
  // Declared before `lifecycle`, whose callback reads it through `this`. A Service must therefore
  // stay where it was built and not be copied or moved.
  std::stop_source instance;
  SentenceServiceLifecycle lifecycle{[this] { return instance.get_token(); }};
};

TEST(SentenceServiceLifecycle, RefusesRequestsWhileUnavailable) {
  struct Case {
    const char* name;
    std::function<void(Service&)> enter;
    bool idle;  // loading and closing count as outstanding work
  };
  // Each entry brings a new Service into one state. The flag is what WaitIdle should answer there,
  // because a refused request alone does not tell loading from closed.
  const std::vector<Case> cases = {
      {"never opened", [](Service&) {}, true},
      {"loading", [](Service& s) { s.lifecycle.BeginLoading(); }, false},
      {"closing",
       [](Service& s) {
         // Without FinishClosing the service stays in its closing phase, which WaitIdle counts as
         // busy.
         s.lifecycle.Open();
         s.lifecycle.Close();
       },
       false},
      {"closed",
       [](Service& s) {
         s.lifecycle.Open();
         s.lifecycle.Close();
         s.lifecycle.FinishClosing();
       },
       true},
      {"stopping",
       [](Service& s) {
         // Stop, unlike Close, needs no finishing call before the service counts as idle.
         s.lifecycle.Open();
         s.lifecycle.Stop();
       },
       true},
      {"instance stopped",
       [](Service& s) {
         s.lifecycle.Open();
         // The lifecycle is not told of this; it has to find out from the token when the next
         // request comes.
         s.instance.request_stop();
       },
       true},
  };
  for (const auto& c : cases) {
    Service service;
    c.enter(service);
    EXPECT_FALSE(service.lifecycle.Request(Asked(1))) << c.name;
    // A timeout of zero makes WaitIdle a plain query of the present state.
    EXPECT_EQ(service.lifecycle.WaitIdle(0ms), c.idle) << c.name;
  }
}

TEST(SentenceServiceLifecycle, AStoppedInstanceKeepsThePreviousRequest) {
  Service service;
  // Open returns the epoch, and an accepted request returns the same value; a refused one returns
  // nothing.
  const auto epoch = service.lifecycle.Open();
  EXPECT_EQ(service.lifecycle.Request(Asked(1)), epoch);
  service.instance.request_stop();
  // The refusal must come before the pending slot is touched, or request 1 would be lost.
  EXPECT_FALSE(service.lifecycle.Request(Asked(2)));
  const auto job = service.lifecycle.WaitForRequest();
  ASSERT_TRUE(job);
  EXPECT_EQ(job->request.request.generation, 1u);
}

TEST(SentenceServiceLifecycle, TheNewestRequestWins) {
  Service service;
  const auto epoch = service.lifecycle.Open();
  ASSERT_TRUE(service.lifecycle.Request(Asked(1)));
  // Taking request 1 empties the pending slot and makes it the running one, so requests 2 and 3
  // now compete for the slot.
  auto first = service.lifecycle.WaitForRequest();
  ASSERT_TRUE(first);
  EXPECT_EQ(service.lifecycle.Request(Asked(2)), epoch);
  EXPECT_EQ(service.lifecycle.Request(Asked(3)), epoch);
  service.lifecycle.Finish(std::move(*first), {1.0, 2.0}, nullptr);
  EXPECT_FALSE(service.lifecycle.TakeCompleted()) << "an answer to a replaced request";

  auto third = service.lifecycle.WaitForRequest();
  ASSERT_TRUE(third);
  EXPECT_EQ(third->request.request.generation, 3u) << "the second was replaced unserved";
  service.lifecycle.Finish(std::move(*third), {3.0, 4.0}, nullptr);
  // A finished answer nobody has collected does not count as outstanding work.
  EXPECT_TRUE(service.lifecycle.WaitIdle(0ms));
  auto done = service.lifecycle.TakeCompleted();
  ASSERT_TRUE(done);
  EXPECT_EQ(done->request.request.generation, 3u);
  EXPECT_EQ(done->scores, (std::vector<double>{3.0, 4.0}));
  // TakeCompleted hands an answer out once and leaves the slot empty.
  EXPECT_FALSE(service.lifecycle.TakeCompleted());

  // A failed score carries its error and no scores; a newer request drops a finished one.
  ASSERT_TRUE(service.lifecycle.Request(Asked(4)));
  // WaitForRequest returns at once here because a request was just accepted, so its result may be
  // dereferenced. The score 5.0 is passed along with the error to show that it is thrown away.
  service.lifecycle.Finish(*service.lifecycle.WaitForRequest(), {5.0},
                           std::make_exception_ptr(std::runtime_error("scoring failed")));
  ASSERT_TRUE(service.lifecycle.Request(Asked(5)));
  // Request 4 had finished, but accepting request 5 made its answer stale.
  EXPECT_FALSE(service.lifecycle.TakeCompleted());
  service.lifecycle.Finish(*service.lifecycle.WaitForRequest(), {5.0},
                           std::make_exception_ptr(std::runtime_error("scoring failed")));
  done = service.lifecycle.TakeCompleted();
  ASSERT_TRUE(done);
  EXPECT_TRUE(done->error);
  EXPECT_TRUE(done->scores.empty());
}

TEST(SentenceServiceLifecycle, CancellingDropsPendingAndFinishedWorkAndStopsTheRunning) {
  Service service;
  service.lifecycle.Open();
  ASSERT_TRUE(service.lifecycle.Request(Asked(1)));
  auto running = service.lifecycle.WaitForRequest();
  ASSERT_TRUE(running);
  ASSERT_TRUE(service.lifecycle.Request(Asked(2)));
  EXPECT_FALSE(running->stop.stop_requested()) << "a newer request does not stop the running one";
  // Touches both slots: request 2 disappears from the pending one, and the token of request 1 is
  // signalled.
  service.lifecycle.CancelRequests();
  EXPECT_TRUE(running->stop.stop_requested());
  // Cancelling only asks the running work to stop; the service stays busy until Finish is called
  // for it.
  EXPECT_FALSE(service.lifecycle.WaitIdle(0ms)) << "the running request is still out";
  service.lifecycle.Finish(std::move(*running), {1.0, 2.0}, nullptr);
  EXPECT_TRUE(service.lifecycle.WaitIdle(0ms)) << "the pending request was dropped";
  EXPECT_FALSE(service.lifecycle.TakeCompleted());

  ASSERT_TRUE(service.lifecycle.Request(Asked(3)));
  service.lifecycle.Finish(*service.lifecycle.WaitForRequest(), {1.0, 2.0}, nullptr);
  // Nothing is pending or running now, so this covers the remaining slot, an answer that is ready
  // but not collected.
  service.lifecycle.CancelRequests();
  EXPECT_FALSE(service.lifecycle.TakeCompleted());
}

TEST(SentenceServiceLifecycle, AResultOfAStoppedInstanceIsVoid) {
  Service service;
  service.lifecycle.Open();
  ASSERT_TRUE(service.lifecycle.Request(Asked(1)));
  service.lifecycle.Finish(*service.lifecycle.WaitForRequest(), {1.0, 2.0}, nullptr);
  // The answer was complete before the stop, so the instance has to be checked when it is taken,
  // not only when it is finished.
  service.instance.request_stop();
  EXPECT_FALSE(service.lifecycle.TakeCompleted());
}

TEST(SentenceServiceLifecycle, WaitIdleWaitsForTheServingThread) {
  Service service;
  service.lifecycle.BeginLoading();
  EXPECT_FALSE(service.lifecycle.WaitIdle(0ms));
  // Open ends the loading phase that BeginLoading started, and with it the busy state.
  service.lifecycle.Open();
  EXPECT_TRUE(service.lifecycle.WaitIdle(0ms));

  std::mutex mutex;
  // The wait that also takes a stop token exists only on condition_variable_any, not on
  // condition_variable.
  std::condition_variable_any released;
  bool open = false;
  std::thread serving([&] {
    // The loop ends when WaitForRequest comes back empty, which Stop brings about below.
    while (auto job = service.lifecycle.WaitForRequest()) {
      {
        // Holds each request until the test releases it, or until it is cancelled.
        std::unique_lock lock(mutex);
        released.wait(lock, job->stop, [&] { return open; });
      }
      service.lifecycle.Finish(std::move(*job), {1.0, 2.0}, nullptr);
    }
  });
  ASSERT_TRUE(service.lifecycle.Request(Asked(1)));
  EXPECT_FALSE(service.lifecycle.WaitIdle(0ms));
  // A real timeout this time: the wait has to run out while the serving thread holds the request.
  EXPECT_FALSE(service.lifecycle.WaitIdle(20ms)) << "the request is held";
  {
    std::lock_guard lock(mutex);
    // Set under the mutex, so the serving thread cannot test `open`, miss the change and then
    // sleep through the notification.
    open = true;
  }
  released.notify_all();
  // Ten seconds is only an upper bound; the wait ends as soon as the serving thread calls Finish.
  EXPECT_TRUE(service.lifecycle.WaitIdle(10s));
  EXPECT_TRUE(service.lifecycle.TakeCompleted());
  // Has to come before the join, since the serving thread would otherwise wait for another request
  // and never end.
  service.lifecycle.Stop();
  serving.join();
}

}  // namespace
}  // namespace tolvane::core
