/*
 * Checks the one-shot reminder timer in two parts: the pure conversion from a command or a number
 * of minutes to milliseconds, and the firing itself. The firing tests count callbacks in a shared
 * object and block until the expected count is reached, so they don't depend on exact timing. A
 * timer holds one deadline at a time, which is why a test waits for one reminder before it
 * schedules the next.
 */
#include "core/table/output/manual_timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace tolvane::core {
namespace {

using namespace std::chrono_literals;

// The largest 32-bit count of milliseconds, about 35791.394 minutes. So 35791.39 minutes still
// converts exactly to 2147483400, while 35791.40 would be 2147484000 and is clamped.
constexpr std::int32_t kMaxDelay = 2147483647;
// Only a bound on how long a broken timer may stall the test; a working one fires at once.
constexpr auto kFireBound = 30s;

TEST(ManualTimerDelayTest, CommandDelays) {
  // Ten to the power 400 is beyond a double's range and has to end at the maximum delay.
  const std::u16string huge = u"Ds1" + std::u16string(400, u'0');
  // Greater than zero as written but too small for a double, so it is refused like a zero.
  // Ds0.00001 is different: 0.6 ms is cut to a delay of 0, which is valid and due at once.
  const std::u16string tiny = u"Ds0." + std::u16string(400, u'0') + u"1";
  struct Case {
    std::u16string_view command;
    std::optional<std::int32_t> expected;
  };
  const Case cases[] = {
      {u"Ds15", 900000},           {u"DS15", 900000},          {u"Ds0.5", 30000},
      {u"Ds1,000", 60000000},      {u"Ds.5", 30000},           {u"Ds5.,", 300000},
      {u"Ds15\n", 900000},         {u"Ds0.00001", 0},          {u"Ds0", std::nullopt},
      {u"Ds0.000", std::nullopt},  {u"Ds,", std::nullopt},     {u"Ds", std::nullopt},
      {u"S15", std::nullopt},      {u"Ds1.2.3", std::nullopt}, {u"Ds15x", std::nullopt},
      {u"Ds35791.39", 2147483400}, {u"Ds35791.40", kMaxDelay}, {huge, kMaxDelay},
      {tiny, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ManualTimerCommandDelay(c.command), c.expected) << "case " << (&c - cases);
  }
}

TEST(ManualTimerDelayTest, MinuteDelays) {
  struct Case {
    double minutes;
    std::optional<std::int32_t> expected;
  };
  // NaN is expected to give the maximum, so a guard written as !(minutes > 0) would wrongly refuse
  // it.
  const Case cases[] = {
      {1, 60000},
      {0.5, 30000},
      {1e-9, 0},
      {0, std::nullopt},
      {-1, std::nullopt},
      {1e300, kMaxDelay},
      {INFINITY, kMaxDelay},
      {NAN, kMaxDelay},
      {35791.39, 2147483400},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ManualTimerDelayMilliseconds(c.minutes), c.expected) << "case " << (&c - cases);
  }
}

// Counts reminders. Shared with the callback threads, which may outlive the timer.
struct Reminders {
  std::mutex mutex;
  std::condition_variable fired;
  int count = 0;

  // The callback owns a share of the counter, so a late call still finds it alive after the test
  // has dropped its own pointer.
  static std::function<void()> CallbackFor(const std::shared_ptr<Reminders>& reminders) {
    return [reminders] {
      {
        std::lock_guard lock(reminders->mutex);
        ++reminders->count;
      }
      // Notifies after the lock is released, so the woken waiter can take the mutex straight away.
      reminders->fired.notify_all();
    };
  }

  bool WaitFor(int expected) {
    std::unique_lock lock(mutex);
    // The predicate covers a reminder that fired before the wait began as well as spurious
    // wake-ups. False means that the bound ran out.
    return fired.wait_for(lock, kFireBound, [&] { return count >= expected; });
  }

  int Count() {
    std::lock_guard lock(mutex);
    return count;
  }
};

TEST(ManualTimerTest, RequiresCallback) {
  EXPECT_THROW(ManualTimer(std::function<void()>{}), std::invalid_argument);
}

TEST(ManualTimerTest, LaterScheduleReplacesEarlierDeadline) {
  const auto reminders = std::make_shared<Reminders>();
  ManualTimer timer(Reminders::CallbackFor(reminders));
  EXPECT_TRUE(timer.ScheduleMinutes(10));
  // If the ten-minute deadline were still in force, the wait below would run out after 30 seconds.
  timer.ScheduleDelay(0);
  ASSERT_TRUE(reminders->WaitFor(1));

  // A past deadline fires as well, and the timer serves one reminder after another.
  timer.ScheduleDelay(-5);
  ASSERT_TRUE(reminders->WaitFor(2));
  EXPECT_TRUE(timer.ScheduleCommand(u"Ds0.00001"));
  ASSERT_TRUE(reminders->WaitFor(3));
}

TEST(ManualTimerTest, CancelDropsDeadlineAndTimerStaysUsable) {
  const auto reminders = std::make_shared<Reminders>();
  ManualTimer timer(Reminders::CallbackFor(reminders));
  timer.ScheduleMinutes(10);
  timer.Cancel();
  timer.ScheduleMinutes(20);
  timer.ScheduleDelay(0);
  ASSERT_TRUE(reminders->WaitFor(1));
}

TEST(ManualTimerTest, RefusedCommandsScheduleNothing) {
  const auto reminders = std::make_shared<Reminders>();
  {
    ManualTimer timer(Reminders::CallbackFor(reminders));
    EXPECT_FALSE(timer.ScheduleCommand(u"Ds"));
    EXPECT_FALSE(timer.ScheduleCommand(u"S15"));
    EXPECT_FALSE(timer.ScheduleCommand(u"Ds1.2.3"));
    EXPECT_FALSE(timer.ScheduleCommand(u"Ds0"));
    EXPECT_FALSE(timer.ScheduleMinutes(0));
    EXPECT_FALSE(timer.ScheduleMinutes(-1));
    EXPECT_TRUE(timer.ScheduleCommand(u"Ds15"));
    timer.Cancel();
  }
  // Read after the timer is destroyed, which is why the counter is declared outside the inner
  // scope.
  EXPECT_EQ(reminders->Count(), 0);
}

TEST(ManualTimerTest, DestroyingWithPendingDeadlineReturnsWithoutFiring) {
  const auto reminders = std::make_shared<Reminders>();
  {
    ManualTimer timer(Reminders::CallbackFor(reminders));
    // The delay is clamped to nearly 25 days, so the destructor can't get through by waiting for
    // it.
    EXPECT_TRUE(timer.ScheduleMinutes(1e300));
  }  // joins the worker: a worker that ignored the stop would hang here
  EXPECT_EQ(reminders->Count(), 0);
}

TEST(ManualTimerTest, ThrowingCallbackDoesNotEndTheProcess) {
  const auto reminders = std::make_shared<Reminders>();
  const auto record = Reminders::CallbackFor(reminders);
  ManualTimer timer([record] {
    // Counts before throwing, so the wait sees the call. An exception that left a thread's
    // function would end the process; the second reminder shows that the timer also keeps working.
    record();
    throw std::runtime_error("reminder failed");
  });
  timer.ScheduleDelay(0);
  ASSERT_TRUE(reminders->WaitFor(1));
  timer.ScheduleDelay(0);
  ASSERT_TRUE(reminders->WaitFor(2));
}

}  // namespace
}  // namespace tolvane::core
