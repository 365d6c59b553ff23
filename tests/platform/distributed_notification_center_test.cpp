/*
 * Posts notices between notification centres on a private bus and checks who hears them, then what
 * a centre does when it has no bus or loses it. Delivery and the loss of the bus are both noticed
 * through the main loop, so the tests run it until the expected change shows. Posting reports by
 * its result whether the notice could be sent.
 */
#include "platform/distributed_notification_center.h"

#include <gtest/gtest.h>

#include "platform/main_loop.h"
#include "platform_fixture.h"

namespace tolvane::platform {
namespace {

using namespace std::chrono_literals;
using testing::PrivateBus;

constexpr const char* kConfig = "/data/栖桐/config.txt";

// Two centres on one bus stand for two processes: each connection is its own sender.
TEST(DistributedNotificationCenterTest, OthersHearMatchingNoticesAndNobodyHearsItself) {
  PrivateBus bus;
  DistributedNotificationCenter sender(bus.Address());
  DistributedNotificationCenter receiver(bus.Address());
  ASSERT_TRUE(sender.IsAvailable()) << sender.UnavailableReason();
  ASSERT_TRUE(receiver.IsAvailable());

  std::vector<DistributedNotification> heard;
  int heardBySender = 0;
  // An empty object hears notices about every object; the next observer hears only those about
  // kConfig.
  auto any = receiver.AddObserver("org.tolvane.LexiconChanged", "",
                                  [&](const DistributedNotification& n) { heard.push_back(n); });
  auto ownPath =
      receiver.AddObserver("org.tolvane.SettingsChanged", kConfig,
                           [&](const DistributedNotification& n) { heard.push_back(n); });
  // Matches the sender's own posts by name, so a notice that came back to its sender would be
  // counted.
  auto own = sender.AddObserver("org.tolvane.SettingsChanged", "",
                                [&](const DistributedNotification&) { ++heardBySender; });
  // Both are refused: user info that is an array, and an object that is not valid UTF-8, which a
  // D-Bus string cannot carry.
  EXPECT_FALSE(sender.Post({"org.tolvane.SettingsChanged", kConfig, nlohmann::json::array()}));
  EXPECT_FALSE(sender.Post({"org.tolvane.SettingsChanged", "\xff", {}}));
  // This notice has the wrong object and the next the wrong name. They are sent ahead of the two
  // that match, so if either got through it would be in heard before the last one.
  ASSERT_TRUE(sender.Post({"org.tolvane.SettingsChanged", "/elsewhere/config.txt", {}}));
  ASSERT_TRUE(sender.Post({"org.tolvane.ModelsChanged", kConfig, {}}));
  ASSERT_TRUE(sender.Post(
      {"org.tolvane.LexiconChanged", kConfig, {{"schema", "桐码字词"}, {"origin", 4242}}}));
  ASSERT_TRUE(sender.Post({"org.tolvane.SettingsChanged", kConfig, {}}));

  // Notices from one sender arrive in order, so once the last is in, nothing else will be.
  ASSERT_TRUE(RunMainLoopUntil([&] { return heard.size() >= 2; }, 5s));
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].name, "org.tolvane.LexiconChanged");
  EXPECT_EQ(heard[0].object, kConfig);
  EXPECT_EQ(heard[0].userInfo.value("schema", ""), "桐码字词");
  EXPECT_EQ(heard[0].userInfo.value("origin", 0), 4242);
  EXPECT_EQ(heard[1].name, "org.tolvane.SettingsChanged");
  EXPECT_EQ(heardBySender, 0);
}

TEST(DistributedNotificationCenterTest, WithoutABusPostingReportsFailureAndNothingBreaks) {
  testing::TempDir folder;
  // The folder is empty, so no socket exists at this path.
  DistributedNotificationCenter center("unix:path=" + (folder.path() / "no-bus").string());
  EXPECT_FALSE(center.IsAvailable());
  EXPECT_FALSE(center.UnavailableReason().empty());
  // Observing without a bus must still work and give a token that can be destroyed as usual.
  auto token = center.AddObserver("org.tolvane.SettingsChanged", kConfig,
                                  [](const DistributedNotification&) {});
  EXPECT_FALSE(center.Post({"org.tolvane.SettingsChanged", kConfig, {}}));
}

TEST(DistributedNotificationCenterTest, ABusThatGoesAwayLeavesTheCentreUnavailable) {
  // Held by pointer so that the bus can be ended while the centre is still alive.
  auto bus = std::make_unique<PrivateBus>();
  DistributedNotificationCenter center(bus->Address());
  ASSERT_TRUE(center.IsAvailable());
  bus.reset();
  // The centre learns of the loss only while the main loop runs, so its state is polled there and
  // not read right after the reset.
  ASSERT_TRUE(RunMainLoopUntil([&] { return !center.IsAvailable(); }, 5s));
  EXPECT_FALSE(center.Post({"org.tolvane.SettingsChanged", kConfig, {}}));
}

}  // namespace
}  // namespace tolvane::platform
