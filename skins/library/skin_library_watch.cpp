/*
 * Turns folder events, refresh calls and notices from other processes into local change
 * notifications. Folder events and refreshes go through the scan in SkinWatch, which calls
 * NotifyChange when it finds a difference. Published changes and remote notices skip the scan:
 * they raise skinLibraryGeneration and post one merged notification on a later main-queue turn.
 * The flags in SkinWatch that merge bursts have no lock and rely on being used on the main thread.
 */
#include "skins/library/skin_library_watch.h"

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/dispatch.h"
#include "platform/distributed_notification_center.h"
#include "platform/folder_watch.h"
#include "platform/notification_center.h"
#include "skins/library/library_scan.h"
#include "skins/library/skin_library.h"

namespace tolvane::skin {
namespace fs = std::filesystem;

namespace {

fs::path resolved(const fs::path& path) {
  std::error_code error;
  fs::path result = fs::weakly_canonical(path, error);
  return error ? path : result;
}

// Links are resolved so that processes reaching the folder by different paths use the same text
// for their notices, and so that changed paths can be compared with it.
std::string resolvedSkinFolder() {
  return resolved(TLUserSkinDirectory()).string();
}

void NotifyChange() {
  platform::NotificationCenter::Default().Post({TLSkinLibraryDidChangeNotification, nullptr, {}});
}

// Main-thread state of the skin watch; one for the process.
struct SkinWatch {
  TLLibraryScan scan{[] { return TLLibraryFingerprint(TLUserSkinDirectory(), {"ssf"}); },
                     NotifyChange};
  std::unique_ptr<platform::FolderWatch> stream;
  // True from the first relevant folder event until its main-queue turn; further events in that
  // time add nothing.
  bool handlerScheduled = false;
  // True while a notification is queued but not yet posted.
  bool noticePending = false;
  bool observing = false;
  platform::ObserverToken remoteObserver;
};

SkinWatch& skinWatch() {
  static auto* watch = new SkinWatch;  // lives for the process
  return *watch;
}

// With skins at "/d/Skins", a change to "/d/Skins/a.ssf" counts, and so does one to "/d", because
// a parent may have been renamed or replaced. "/d/SkinsOld" does not count, thanks to the added
// "/".
bool relevant(const fs::path& changed, const std::string& skins) {
  const std::string path = changed.string();
  return path == skins || path.starts_with(skins + "/") || skins.starts_with(path + "/");
}

void Changed(const std::vector<fs::path>& paths) {
  SkinWatch& watch = skinWatch();
  const std::string skins = resolvedSkinFolder();
  const bool any = std::any_of(paths.begin(), paths.end(),
                               [&](const fs::path& p) { return relevant(p, skins); });
  if (!any || watch.handlerScheduled)
    return;
  watch.handlerScheduled = true;
  platform::AsyncMain([] {
    // Cleared before the refresh is requested, so that an event arriving from here on schedules
    // another turn instead of being lost.
    skinWatch().handlerScheduled = false;
    TLRequestSkinLibraryRefresh();
  });
}

// Watches the data root, so that the skin folder's own creation, removal or renaming is seen
// too; nothing outside it, even while it is missing.
void EnsureWatch() {
  platform::KeepWatching(skinWatch().stream, TLUserSkinDirectory().parent_path(), Changed);
}

void QueueSkinLibraryChange() {
  // Raised at once, ahead of the notification, so that code comparing generations sees the change
  // without waiting for the main queue.
  skinLibraryGeneration.fetch_add(1);
  // Two turns are used to merge bursts. Two calls in one turn queue two outer blocks: the first
  // sets noticePending and queues the post, the second sees the flag and returns, and one
  // notification follows for both.
  platform::AsyncMain([] {
    if (skinWatch().noticePending)
      return;
    skinWatch().noticePending = true;
    platform::AsyncMain([] {
      skinWatch().noticePending = false;
      NotifyChange();
    });
  });
}

}  // namespace

void TLRefreshSkinLibrary() {
  platform::AssertMainThread("Skin watch and UI refresh belong to the main thread");
  EnsureWatch();
  SkinWatch& watch = skinWatch();
  watch.scan.advanceGeneration();
  watch.scan.accept(watch.scan.snapshot());
}

void TLRequestSkinLibraryRefresh() {
  platform::AssertMainThread("Library watches are owned by the main thread");
  EnsureWatch();
  skinWatch().scan.request();
}

// Announces a change even when the rescan finds no difference.
void TLForceRefreshSkinLibrary() {
  TLRefreshSkinLibrary();
  PublishSkinLibraryChange();
}

void TLObserveSkinLibrary() {
  platform::AssertMainThread("Skin UI observation belongs to the main thread");
  SkinWatch& watch = skinWatch();
  if (watch.observing)
    return;
  // Set before the rest of the setup, so a repeated call returns early and does not add a second
  // observer.
  watch.observing = true;
  TLRefreshSkinLibrary();
  watch.remoteObserver = platform::DistributedNotificationCenter::Default().AddObserver(
      kSkinLibraryDistributedNotice, resolvedSkinFolder(),
      [](const platform::DistributedNotification& notice) {
        // A process can receive its own notice. PublishSkinLibraryChange has already queued the
        // local change, so handling the echo would announce it twice.
        const auto origin = notice.userInfo.find("origin");
        if (origin != notice.userInfo.end() && origin->is_number_integer() &&
            origin->get<long long>() == ::getpid())
          return;
        // No rescan: the files the other process changed are seen by this process's watch.
        QueueSkinLibraryChange();
      });
}

void PublishSkinLibraryChange() {
  QueueSkinLibraryChange();
  platform::DistributedNotificationCenter::Default().Post(
      {kSkinLibraryDistributedNotice, resolvedSkinFolder(), {{"origin", ::getpid()}}});
}

}  // namespace tolvane::skin
