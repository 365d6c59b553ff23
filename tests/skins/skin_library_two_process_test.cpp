#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "platform/distributed_notification_center.h"
#include "platform/main_loop.h"
#include "platform_fixture.h"
#include "skin_library_fixture.h"
#include "skins/library/skin_library.h"

namespace tolvane::skin {
namespace {

using namespace std::chrono_literals;

// The peer program on the private bus; ended if the test leaves early.
class Peer {
 public:
  Peer(const std::string& busAddress, const std::filesystem::path& dataRoot) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), 1);
      ::execl(TOLVANE_SKIN_PEER, TOLVANE_SKIN_PEER, dataRoot.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~Peer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // The exit status once the peer has ended by itself, or nothing yet.
  std::optional<int> Ended() {
    int status = 0;
    if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) != pid_)
      return std::nullopt;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
};

TEST(SkinLibraryTwoProcessTest, AnotherProcessOfTheSameLibraryIsTold) {
  platform::testing::PrivateBus bus;
  test::LibraryFolders folders(bus.Address());
  std::filesystem::create_directories(folders.skins());
  const std::string object = folders.dataRoot().string();
  auto& center = platform::DistributedNotificationCenter::Default();
  ASSERT_TRUE(center.IsAvailable()) << center.UnavailableReason();
  bool ready = false;
  std::vector<std::uint64_t> heard;
  auto readyToken =
      center.AddObserver("org.tolvane.test.SkinPeerReady", object,
                         [&](const platform::DistributedNotification&) { ready = true; });
  auto heardToken = center.AddObserver(
      "org.tolvane.test.SkinPeerHeard", object, [&](const platform::DistributedNotification& n) {
        heard.push_back(n.userInfo.value("generation", std::uint64_t{0}));
      });
  Peer peer(bus.Address(), folders.dataRoot());
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return ready; }, 20s));

  const auto file = folders.dataRoot().parent_path() / "in.ssf";
  test::writeFile(file, test::validSkin());
  platform::Error error;
  ASSERT_TRUE(TLImportSkin(file, &error)) << error.message;
  // The generation moves only through the notice between processes, not through the watch.
  // The peer's report may arrive after its exit is seen, so wait for both.
  std::optional<int> status;
  ASSERT_TRUE(platform::RunMainLoopUntil(
      [&] {
        if (!status)
          status = peer.Ended();
        return status.has_value() && !heard.empty();
      },
      20s));
  EXPECT_EQ(*status, 0);
  EXPECT_GT(heard.back(), 0u);
}

}  // namespace
}  // namespace tolvane::skin
