// The second process of the skin library test. It observes the skin library of the data root it
// is given and, on every local change notice, tells the test "org.tolvane.test.SkinPeerHeard"
// with its library generation; it ends once the generation has moved.

#include <chrono>
#include <filesystem>

#include "platform/distributed_notification_center.h"
#include "platform/main_loop.h"
#include "platform/notification_center.h"
#include "platform/timer.h"
#include "skins/library/skin_library.h"
#include "skins/library/skin_library_watch.h"

using namespace tolvane;

int main(int argc, char** argv) {
  if (argc != 2)
    return 64;
  const std::filesystem::path dataRoot = argv[1];
  skin::TLConfigureSkinLibrary(
      {[] { return std::filesystem::path(); }, [dataRoot] { return dataRoot; }, nullptr, nullptr});
  auto& center = platform::DistributedNotificationCenter::Default();
  if (!center.IsAvailable())
    return 2;
  auto token = platform::NotificationCenter::Default().AddObserver(
      skin::TLSkinLibraryDidChangeNotification, nullptr, [&](const platform::Notification&) {
        const auto generation = skin::skinLibraryGeneration.load();
        center.Post(
            {"org.tolvane.test.SkinPeerHeard", dataRoot.string(), {{"generation", generation}}});
        if (generation > 0)
          platform::QuitMainLoop();
      });
  skin::TLObserveSkinLibrary();
  center.Post({"org.tolvane.test.SkinPeerReady", dataRoot.string(), {}});
  bool abandoned = false;
  platform::Timer safety = platform::Timer::OneShot(std::chrono::seconds(30), [&] {
    abandoned = true;
    platform::QuitMainLoop();
  });
  platform::RunMainLoop();
  return abandoned ? 4 : 0;
}
