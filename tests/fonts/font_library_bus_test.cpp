// Font library notices between processes, over a private bus (a second connection of this
// process stands for the other process).

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "font_fixture.h"
#include "fonts/library/font_library.h"
#include "fonts/resolution/font_resolution.h"
#include "platform/distributed_notification_center.h"
#include "platform/main_loop.h"
#include "platform/notification_center.h"
#include "platform_fixture.h"

namespace tolvane::fonts {
namespace {

using namespace std::chrono_literals;

TEST(FontLibraryBus, OnlyOtherProcessesOfTheSameFolderAreHeard) {
  platform::testing::PrivateBus bus;
  test::FontFolders folders;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
  int notices = 0;
  platform::ObserverToken token = platform::NotificationCenter::Default().AddObserver(
      TLFontLibraryDidChangeNotification, nullptr,
      [&](const platform::Notification&) { ++notices; });
  TLObserveFontLibrary();
  ASSERT_TRUE(platform::DistributedNotificationCenter::Default().IsAvailable());

  const std::string folder = std::filesystem::canonical(folders.fonts()).string();
  int delivered = 0;
  platform::ObserverToken raw = platform::DistributedNotificationCenter::Default().AddObserver(
      kFontLibraryDistributedNotice, folder,
      [&](const platform::DistributedNotification&) { ++delivered; });
  platform::DistributedNotificationCenter other(bus.Address());
  const long long self = ::getpid();
  ASSERT_TRUE(other.Post({kFontLibraryDistributedNotice, folder, {{"origin", self}}}));
  ASSERT_TRUE(
      other.Post({kFontLibraryDistributedNotice, folder + "-elsewhere", {{"origin", self + 1}}}));
  ASSERT_TRUE(other.Post({kFontLibraryDistributedNotice, folder, {{"origin", self + 1}}}));
  // Both notices of this folder have reached the font observer, which was registered first.
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return delivered == 2; }, 10s));
  while (platform::RunPendingEvents()) {
  }
  EXPECT_EQ(notices, 1);
}

}  // namespace
}  // namespace tolvane::fonts
