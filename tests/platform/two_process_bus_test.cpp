#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/distributed_notification_center.h"
#include "platform/main_loop.h"
#include "platform/message_port.h"
#include "platform_fixture.h"

namespace tolvane::platform {
namespace {

using namespace std::chrono_literals;

// Runs the peer program on the private bus; it is ended if the test leaves early.
class Peer {
 public:
  Peer(const std::string& busAddress, const std::string& object) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), 1);
      ::execl(TOLVANE_BUS_PEER, TOLVANE_BUS_PEER, object.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~Peer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  pid_t Pid() const { return pid_; }
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
};

TEST(TwoProcessBusTest, ProcessesExchangeNoticesAndPortRequests) {
  testing::PrivateBus bus;
  const std::string object = "/tmp/栖桐/config.txt";
  Peer peer(bus.Address(), object);
  ASSERT_GT(peer.Pid(), 0);

  std::vector<MessagePortPeer> ports;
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
  ASSERT_TRUE(center.Post({"org.tolvane.test.Ping", "/other/config.txt", {{"n", 1}}}));
  ASSERT_TRUE(center.Post({"org.tolvane.test.Ping", object, {{"n", 2}}}));
  ASSERT_TRUE(RunMainLoopUntil([&] { return !pongs.empty(); }, 10s));
  // The peer answered only the ping for its object; ours came back to nobody here.
  ASSERT_EQ(pongs.size(), 1u);
  EXPECT_EQ(pongs[0].userInfo.value("pid", 0), peer.Pid());
  EXPECT_EQ(pongs[0].userInfo["heard"].value("n", 0), 2);
  EXPECT_EQ(ownPings, 0);

  const auto quit = SendPortMessage(ports[0].name, 9, "", {1000ms, 2000ms}, bus.Address());
  EXPECT_EQ(quit.status, MessagePortStatus::kSuccess);
  EXPECT_EQ(peer.Wait(), 0);
}

}  // namespace
}  // namespace tolvane::platform
