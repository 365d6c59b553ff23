/*
 * Imports a skin here while a peer process watches the same data root, and checks that the peer
 * learns of it over a private session bus. Both sides use the data root's path as the notification
 * object.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/distributed_notification_center.h"
#include "platform/main_loop.h"
#include "platform_fixture.h"
#include "skin_library_fixture.h"
#include "skins/library/skin_library.h"

namespace tolvane::skin {
namespace {

using namespace std::chrono_literals;

TEST(SkinLibraryTwoProcessTest, AnotherProcessOfTheSameLibraryIsTold) {
  platform::testing::PrivateBus bus;
  // Sets the bus address in the environment, so it must come before the first use of the
  // notification center.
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
  // Started after both observers are in place, so that its ready message cannot be missed.
  platform::testing::BusPeer peer(TOLVANE_SKIN_PEER, folders.dataRoot().string(), bus.Address());
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return ready; }, 20s));

  // Beside the data root, not in it, so writing the source does not touch the library.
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
  // Status 0 means the peer saw its generation move; its 30-second timer would have given 4.
  EXPECT_EQ(*status, 0);
  EXPECT_GT(heard.back(), 0u);
}

}  // namespace
}  // namespace tolvane::skin
