/*
 * Runs whole preparations on skin files written to a temporary folder and checks what reaches the
 * completion. A test starts a preparation and runs the main loop, where the completion is
 * delivered. The result has two levels: an empty optional means that no completion came within 20
 * seconds, and a null skin inside it means that the file was refused. The cache and the library
 * generation outlive a single test.
 */
#include "skins/prepare/skin_preparation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include "platform/main_loop.h"
#include "prepare_fixture.h"
#include "skin_fixture.h"
#include "skins/library/skin_library_watch.h"
#include "skins/prepare/prepared_skin_cache.h"

namespace tolvane::skin {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class SkinPreparationTest : public ::testing::Test {
 protected:
  fs::path writeSkin(const std::string& name) {
    const fs::path file = folder_.path() / name;
    test::writeFile(
        file, test::zipSkin(test::kMinimalIni, {{"bg.png", test::solidPng(3, 3, 0x336699FF)}}));
    return file;
  }

  // The result of one preparation, waited for on the main loop.
  std::optional<PreparedSkinPointer> prepare(const fs::path& file) {
    std::optional<PreparedSkinPointer> result;
    const auto handle = TLPrepareSkinAsync(file, [&](PreparedSkinPointer skin) { result = skin; });
    platform::RunMainLoopUntil([&] { return result.has_value(); }, 20s);
    return result;
  }

  // Has to match, field for field, the key the preparation stores its skin under, or a lookup
  // would never find it. stat follows symbolic links, so the numbers describe the file a link
  // leads to.
  static PreparedSkinKey keyOf(const fs::path& file) {
    struct stat status {};
    ::stat(file.c_str(), &status);
    return {file.string(),         status.st_dev,          status.st_ino,
            status.st_size,        status.st_mtim.tv_sec,  status.st_mtim.tv_nsec,
            status.st_ctim.tv_sec, status.st_ctim.tv_nsec, skinLibraryGeneration.load()};
  }

  test::TempDir folder_;
};

TEST_F(SkinPreparationTest, CachesByFileIdentityAndLibraryGeneration) {
  const fs::path file = writeSkin("a.ssf");
  const auto first = prepare(file);
  ASSERT_TRUE(first && *first);
  EXPECT_EQ(prepare(file), first) << "an unchanged file is not prepared again";

  // Sets the access time to 1000 s and the modification time to 2000 s. Path, size and bytes stay
  // the same, so the times alone reveal the change.
  const struct timeval later[2] = {{1000, 0}, {2000, 0}};
  ASSERT_EQ(::utimes(file.c_str(), later), 0);
  const auto touched = prepare(file);
  ASSERT_TRUE(touched && *touched);
  EXPECT_NE(*touched, *first);

  // The file is untouched here; a different skin can come only from the generation in the key.
  skinLibraryGeneration.fetch_add(1);
  const auto afterChange = prepare(file);
  ASSERT_TRUE(afterChange && *afterChange);
  EXPECT_NE(*afterChange, *touched);
}

TEST_F(SkinPreparationTest, GivesNothingForWhatIsNoSkinFile) {
  const fs::path root = folder_.path();
  fs::create_directory(root / "folder.ssf");
  fs::create_symlink(root / "missing.ssf", root / "dangling.ssf");
  // Opening a FIFO for reading normally blocks until a writer comes, so a preparation that simply
  // opened it would hang and show up below as no completion.
  ASSERT_EQ(::mkfifo((root / "fifo.ssf").c_str(), 0600), 0);
  test::writeFile(root / "garbage.ssf", test::bytesOf("PK garbage"));
  { std::ofstream(root / "huge.ssf"); }
  fs::resize_file(root / "huge.ssf", 65 * 1024 * 1024);
  for (const char* name : {"folder.ssf", "dangling.ssf", "fifo.ssf", "garbage.ssf", "huge.ssf"}) {
    const auto result = prepare(root / name);
    ASSERT_TRUE(result) << name << ": no completion";
    EXPECT_FALSE(*result) << name;
  }
  const auto none = prepare(fs::path());
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

TEST_F(SkinPreparationTest, CancelledPreparationsNeverComplete) {
  const fs::path file = writeSkin("b.ssf");
  int calls = 0;
  // Cancelled at once: the task stops before reading, or its result is dropped on delivery.
  TLPrepareSkinAsync(file, [&](PreparedSkinPointer) { ++calls; })->cancel();
  // Cancelled while its delivery waits on the main queue: the serial queue has finished it once
  // the next preparation is in the cache, and the main loop has not run since.
  const auto late = TLPrepareSkinAsync(file, [&](PreparedSkinPointer) { ++calls; });
  std::optional<PreparedSkinPointer> marker;
  const fs::path next = writeSkin("c.ssf");
  const PreparedSkinKey nextKey = keyOf(next);
  TLPrepareSkinAsync(next, [&](PreparedSkinPointer skin) { marker = skin; });
  // Waits without running the main loop, which would deliver the late result before it can be
  // cancelled.
  while (!PreparedSkinCache::Shared().Find(nextKey))
    std::this_thread::yield();
  late->cancel();
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return marker.has_value(); }, 20s));
  // Drains the main queue, so that a completion still due for a cancelled preparation has run
  // before calls is read.
  while (platform::RunPendingEvents()) {
  }
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(late->isCancelled());
  EXPECT_TRUE(*marker);
}

}  // namespace
}  // namespace tolvane::skin
