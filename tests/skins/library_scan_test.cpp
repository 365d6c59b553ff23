/*
 * Checks how changes in a skin folder are detected, from the bottom up. The first tests compare
 * the key and value maps that describe a folder, the next drives a scan with a made-up snapshot
 * function, and the last ones change real folders and wait for the change notification. Scans and
 * notices arrive through the main loop, so the tests run that loop until a condition holds or ten
 * seconds pass.
 */
#include "skins/library/library_scan.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <chrono>

#include "platform/main_loop.h"
#include "platform/notification_center.h"
#include "skin_fixture.h"
#include "skin_library_fixture.h"
#include "skins/library/skin_library_watch.h"
#include "tests/support/inotify_watches.h"

namespace tolvane::skin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(LibraryFingerprintTest, ListsRegularSkinFilesInsideTheFolder) {
  test::TempDir outside;
  test::TempDir folder;
  // Keys are compared as full path strings, so the root is resolved first; a symlink in the
  // temporary path could otherwise make them differ.
  const fs::path root = fs::canonical(folder.path());
  test::writeFile(root / "a.ssf", test::bytesOf("a"));
  test::writeFile(root / "sub/B.SSF", test::bytesOf("b"));
  test::writeFile(root / ".hidden/c.ssf", test::bytesOf("c"));
  test::writeFile(root / ".d.ssf", test::bytesOf("d"));
  test::writeFile(root / "notes.txt", test::bytesOf("e"));
  fs::create_directory(root / "folder.ssf");
  test::writeFile(outside.path() / "out.ssf", test::bytesOf("f"));
  fs::create_symlink(outside.path() / "out.ssf", root / "escape.ssf");
  fs::create_symlink(root / "a.ssf", root / "alias.ssf");

  // The extension matches regardless of case, so sub/B.SSF is listed. Dot files, anything below a
  // dot folder, a folder named like a skin and a link leading out of the root are left out, while
  // a link that stays inside is kept.
  const LibraryFingerprint fingerprint = TLLibraryFingerprint(root, {"ssf"});
  std::vector<std::string> keys;
  for (const auto& [key, value] : fingerprint)
    keys.push_back(key);
  EXPECT_EQ(keys,
            (std::vector<std::string>{(root / "a.ssf").string(), (root / "alias.ssf").string(),
                                      (root / "sub/B.SSF").string(), "root", "rootVersion"}));
  EXPECT_EQ(fingerprint.at("root"), root.string());
  // The link carries the same value as its target, so the value describes the file reached and not
  // the link itself.
  EXPECT_EQ(fingerprint.at((root / "a.ssf").string()),
            fingerprint.at((root / "alias.ssf").string()));

  // The second entry is the modification time. The content stays one byte long, so the timestamps
  // alone must alter the fingerprint.
  const struct timeval later[2] = {{1000, 0}, {2000, 0}};
  ASSERT_EQ(::utimes((root / "a.ssf").c_str(), later), 0);
  EXPECT_NE(TLLibraryFingerprint(root, {"ssf"}), fingerprint);
  EXPECT_EQ(TLLibraryFingerprint(root / "none", {"ssf"}).at("rootVersion"), "missing");
}

TEST(LibraryFingerprintTest, AnEntryThatCannotBeExaminedLeavesTheOthersListed) {
  test::TempDir folder;
  const fs::path root = fs::canonical(folder.path());
  fs::create_symlink(root / "gone.ssf", root / "dangling.ssf");
  fs::create_symlink(root / "gone", root / ".dangling-hidden");
  // With twenty files some will very likely be listed after a broken link, so a walk that stopped
  // there would give a lower count.
  for (int i = 0; i < 20; ++i)
    test::writeFile(root / ("s" + std::to_string(i) + ".ssf"), test::bytesOf("s"));
  // Twenty skins, "root" and "rootVersion", whatever order the folder lists them in.
  EXPECT_EQ(TLLibraryFingerprint(root, {"ssf"}).size(), 22u);
}

TEST(LibraryScanTest, ReportsDifferencesAfterTheBaseline) {
  int snapshots = 0;
  int changes = 0;
  TLLibraryScan scan(
      [&] {
        // Each snapshot differs from the one before, so every result that is accepted counts as a
        // change.
        return LibraryFingerprint{{"n", std::to_string(++snapshots)}};
      },
      [&] { ++changes; });
  // The first accepted fingerprint only sets the baseline, and an equal one after it is no change.
  scan.accept({{"n", "0"}});
  scan.accept({{"n", "0"}});
  EXPECT_EQ(changes, 0);
  scan.accept({{"n", "x"}});
  EXPECT_EQ(changes, 1);

  // Requests during a running scan collapse into one more.
  for (int i = 0; i < 4; ++i)
    scan.request();
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return !scan.busy(); }, 10s));
  EXPECT_EQ(snapshots, 2);
  EXPECT_EQ(changes, 3);

  // A synchronous refresh meanwhile drops the running scan's result.
  scan.request();
  // The snapshot is still taken, which brings snapshots to 3, but changes stays at 3 and the scan
  // must still stop being busy.
  scan.advanceGeneration();
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return !scan.busy(); }, 10s));
  EXPECT_EQ(snapshots, 3);
  EXPECT_EQ(changes, 3);
}

TEST(SkinLibraryWatchTest, FileChangesAreNoticedWithoutAdvancingTheGeneration) {
  test::LibraryFolders folders;
  int notices = 0;
  const auto token = platform::NotificationCenter::Default().AddObserver(
      TLSkinLibraryDidChangeNotification, nullptr,
      [&](const platform::Notification&) { ++notices; });
  const std::uint64_t generation = skinLibraryGeneration.load();
  TLObserveSkinLibrary();
  TLRefreshSkinLibrary();
  EXPECT_EQ(notices, 0) << "the baseline and an unchanged rescan say nothing";

  // The order matters: each step works on the folder state left by the one before.
  const struct {
    const char* name;
    std::function<void()> change;
  } steps[] = {
      {"skin folder made", [&] { fs::create_directory(folders.skins()); }},
      {"skin added", [&] { test::writeFile(folders.skins() / "a/new.ssf", test::validSkin()); }},
      {"skin folder removed", [&] { fs::remove_all(folders.skins()); }},
  };
  for (const auto& step : steps) {
    // One step may cause several notices, so the wait is for more than before and not for an exact
    // number.
    const int before = notices;
    step.change();
    EXPECT_TRUE(platform::RunMainLoopUntil([&] { return notices > before; }, 10s)) << step.name;
  }
  EXPECT_EQ(skinLibraryGeneration.load(), generation);
}

// An unplugged data disk leaves the data root missing: the watch waits on the nearest existing
// folder alone instead of watching everything below it, and the library is seen again when the
// data root comes back.
TEST(SkinLibraryWatchTest, AMissingDataRootIsAwaitedWithoutWatchingItsNeighbours) {
  test::LibraryFolders folders;
  // After the data root is removed, this parent is the nearest existing folder. It holds 60
  // neighbouring folders, so a recursive watch would go far past the limit of 3 checked below.
  const fs::path disks = folders.dataRoot().parent_path();
  for (int disk = 0; disk < 30; ++disk)
    fs::create_directories(disks / ("disk" + std::to_string(disk)) / "folder");
  fs::remove_all(folders.dataRoot());
  int notices = 0;
  const auto token = platform::NotificationCenter::Default().AddObserver(
      TLSkinLibraryDidChangeNotification, nullptr,
      [&](const platform::Notification&) { ++notices; });
  TLObserveSkinLibrary();
  TLRefreshSkinLibrary();
  EXPECT_LE(test_support::InotifyWatchCount(), 3u);

  // Writing the skin also has to create the missing parent folders, the data root among them.
  test::writeFile(folders.skins() / "a/new.ssf", test::validSkin());
  EXPECT_TRUE(platform::RunMainLoopUntil([&] { return notices > 0; }, 10s));
}

}  // namespace
}  // namespace tolvane::skin
