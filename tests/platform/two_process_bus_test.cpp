/*
 * Runs a second process on a private bus and talks to it in both ways the platform offers:
 * requests to a named port, and notices posted to whoever observes them. The peer's port name ends
 * in its process id, and finding that port shows that the peer is up. Only then are requests sent
 * and notices posted, and a last request makes the peer end.
 */
#include <gtest/gtest.h>

#include "platform/distributed_notification_center.h"
#include "platform/main_loop.h"
#include "platform/message_port.h"
#include "platform_fixture.h"

namespace tolvane::platform {
namespace {

using namespace std::chrono_literals;

TEST(TwoProcessBusTest, ProcessesExchangeNoticesAndPortRequests) {
  testing::PrivateBus bus;
  const std::string object = "/tmp/栖桐/config.txt";
  testing::BusPeer peer(TOLVANE_BUS_PEER, object, bus.Address());
  ASSERT_GT(peer.Pid(), 0);

  std::vector<MessagePortPeer> ports;
  // The peer starts on its own time, so its port is looked for again until it appears or ten
  // seconds pass.
  ASSERT_TRUE(RunMainLoopUntil(
      [&] {
        ports = ListMessagePorts("org.tolvane.test.peer.", bus.Address());
        return !ports.empty();
      },
      10s));
  ASSERT_EQ(ports.size(), 1u);
  EXPECT_EQ(ports[0].processId, peer.Pid());
  EXPECT_EQ(ports[0].name, "org.tolvane.test.peer." + std::to_string(peer.Pid()));

  const auto echo = SendPortMessage(ports[0].name, 1, object, {1000ms, 2000ms}, bus.Address());
  EXPECT_EQ(echo.status, MessagePortStatus::kSuccess);
  EXPECT_EQ(echo.data, "echo:1:" + object);

  DistributedNotificationCenter center(bus.Address());
  std::vector<DistributedNotification> pongs;
  int ownPings = 0;
  auto pongToken =
      center.AddObserver("org.tolvane.test.Pong", object,
                         [&](const DistributedNotification& n) { pongs.push_back(n); });
  auto pingToken = center.AddObserver("org.tolvane.test.Ping", "",
                                      [&](const DistributedNotification&) { ++ownPings; });
  // The notice for another object goes first. Had the peer answered it, the first pong would
  // report n as 1 or a second pong could follow; the checks below want one pong with n 2.
  ASSERT_TRUE(center.Post({"org.tolvane.test.Ping", "/other/config.txt", {{"n", 1}}}));
  ASSERT_TRUE(center.Post({"org.tolvane.test.Ping", object, {{"n", 2}}}));
  ASSERT_TRUE(RunMainLoopUntil([&] { return !pongs.empty(); }, 10s));
  // The peer answered only the ping for its object; ours came back to nobody here.
  ASSERT_EQ(pongs.size(), 1u);
  EXPECT_EQ(pongs[0].userInfo.value("pid", 0), peer.Pid());
  EXPECT_EQ(pongs[0].userInfo["heard"].value("n", 0), 2);
  EXPECT_EQ(ownPings, 0);

  // The peer must answer this request before it ends, and then end with status 0.
  const auto quit = SendPortMessage(ports[0].name, 9, "", {1000ms, 2000ms}, bus.Address());
  EXPECT_EQ(quit.status, MessagePortStatus::kSuccess);
  EXPECT_EQ(peer.Wait(), 0);
}

}  // namespace
}  // namespace tolvane::platform
