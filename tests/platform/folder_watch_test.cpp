#include "platform/folder_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/dispatch.h"
#include "platform/main_loop.h"
#include "platform_fixture.h"

namespace tolvane::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempDir;
using testing::WriteText;

// Collects every report of one watch.
class FolderWatchTest : public ::testing::Test {
 protected:
  void Watch(const fs::path& root) {
    watch_ = std::make_unique<FolderWatch>(root, [this](const std::vector<fs::path>& paths) {
      ++reports_;
      onMain_ = onMain_ && IsMainThread();
      EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end()));
      seen_.insert(paths.begin(), paths.end());
    });
  }

  // Waits until `path` has been reported.
  bool Reported(const fs::path& path) {
    return RunMainLoopUntil([&] { return seen_.contains(path); }, 5s);
  }

  TempDir temp_;
  std::unique_ptr<FolderWatch> watch_;
  std::set<fs::path> seen_;
  int reports_ = 0;
  bool onMain_ = true;
};

TEST_F(FolderWatchTest, FollowsNewSubFoldersAtAnyDepth) {
  const fs::path root = temp_.path() / "码表";
  fs::create_directories(root);
  Watch(root);
  fs::create_directory(root / "五笔86");
  ASSERT_TRUE(Reported(root / "五笔86"));
  fs::create_directory(root / "五笔86" / "sub");
  WriteText(root / "五笔86" / "sub" / "用户调整.txt", "{添加}a\t工\n");
  ASSERT_TRUE(Reported(root / "五笔86" / "sub" / "用户调整.txt"));
  // Folders made in one go, faster than they can be watched one by one.
  fs::create_directories(root / "x" / "y" / "z");
  WriteText(root / "x" / "y" / "z" / "deep.txt", "1");
  ASSERT_TRUE(Reported(root / "x" / "y" / "z" / "deep.txt"));
  EXPECT_TRUE(onMain_);
}

TEST_F(FolderWatchTest, FollowsFoldersRenamedOrMovedIn) {
  const fs::path root = temp_.path() / "Skins";
  const fs::path outside = temp_.path() / "outside";
  fs::create_directories(root / "old");
  fs::create_directories(outside / "moved" / "inner");
  Watch(root);

  fs::rename(root / "old", root / "new");
  ASSERT_TRUE(Reported(root / "new"));
  EXPECT_TRUE(seen_.contains(root / "old"));
  WriteText(root / "new" / "after.txt", "1");
  ASSERT_TRUE(Reported(root / "new" / "after.txt"));
  EXPECT_FALSE(seen_.contains(root / "old" / "after.txt"));

  fs::rename(outside / "moved", root / "moved");
  ASSERT_TRUE(Reported(root / "moved" / "inner"));
  WriteText(root / "moved" / "inner" / "later.txt", "1");
  ASSERT_TRUE(Reported(root / "moved" / "inner" / "later.txt"));
  EXPECT_TRUE(std::none_of(seen_.begin(), seen_.end(), [&](const fs::path& path) {
    return path.native().starts_with(outside.native());
  }));
}

TEST_F(FolderWatchTest, WaitsForARootMadeLaterAndForOneRemovedAndMadeAgain) {
  const fs::path root = temp_.path() / "later" / "data" / "字体";
  Watch(root);
  // A sibling whose name starts like the root's is not part of the watch.
  fs::create_directories(temp_.path() / "later" / "data" / "字体2");
  WriteText(temp_.path() / "later" / "data" / "字体2" / "other.ttf", "1");
  fs::create_directories(root);
  ASSERT_TRUE(Reported(root));
  WriteText(root / "font.ttf", "1");
  ASSERT_TRUE(Reported(root / "font.ttf"));

  fs::remove_all(root);
  seen_.clear();
  ASSERT_TRUE(RunMainLoopUntil([&] { return watch_->WatchedFolderCount() == 1; }, 5s));
  fs::create_directories(root / "again");
  WriteText(root / "again" / "font.otf", "1");
  ASSERT_TRUE(Reported(root / "again" / "font.otf"));
  EXPECT_TRUE(std::none_of(seen_.begin(), seen_.end(), [&](const fs::path& path) {
    return path.filename() == "字体2" || path.filename() == "other.ttf";
  }));
}

TEST_F(FolderWatchTest, ALinkedRootIsWatchedWhereItLeads) {
  const fs::path real = temp_.path() / "real";
  fs::create_directories(real);
  fs::create_directory_symlink(real, temp_.path() / "link");
  Watch(temp_.path() / "link");
  EXPECT_EQ(watch_->Root(), real);
  WriteText(real / "config.txt", "1");
  ASSERT_TRUE(Reported(real / "config.txt"));
}

TEST_F(FolderWatchTest, GathersChangesWithinTheLatencyIntoOneReport) {
  const fs::path root = temp_.path() / "root";
  fs::create_directories(root);
  Watch(root);
  for (const char* name : {"c.txt", "a.txt", "b.txt", "a.txt"})
    WriteText(root / name, name);
  ASSERT_TRUE(RunMainLoopUntil(
      [&] {
        return seen_.contains(root / "a.txt") && seen_.contains(root / "b.txt") &&
               seen_.contains(root / "c.txt");
      },
      5s));
  EXPECT_EQ(reports_, 1);
}

TEST_F(FolderWatchTest, ADestroyedWatchReportsNothing) {
  const fs::path root = temp_.path() / "root";
  fs::create_directories(root);
  Watch(root);
  WriteText(root / "pending.txt", "1");
  // Let the event arrive and be gathered, then drop the watch before its report is due.
  RunPendingEvents();
  watch_.reset();
  bool sentinel = false;
  auto keeper = FolderWatch(
      temp_.path(), [&](const std::vector<fs::path>&) { sentinel = true; },
      FolderWatch::kDefaultLatency * 2);
  WriteText(temp_.path() / "late.txt", "1");
  ASSERT_TRUE(RunMainLoopUntil([&] { return sentinel; }, 5s));
  EXPECT_EQ(reports_, 0);
}

}  // namespace
}  // namespace tolvane::platform
