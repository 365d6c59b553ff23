/*
 * Checks that a watcher names the schemas whose adjustment files change, whether asked through
 * refresh or woken by folder events. The fixture's tests change files and call refresh directly;
 * the last test runs the main loop instead and never calls refresh. Between them, a table of paths
 * fixes which events matter.
 */
#include "user_words/live/user_lexicon_watch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "platform/main_loop.h"
#include "user_word_fixture.h"

namespace tolvane::user_words::testing {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class UserLexiconWatchTest : public ::testing::Test {
 protected:
  // Both files exist before a watch is made, so the first refresh has a state to compare with.
  UserLexiconWatchTest() {
    for (const char* schema : {"五笔86", "自定义"}) {
      fs::create_directories(Library() / schema);
      WriteAll(File(schema), "{添加}aa\t工\r\n");
    }
  }

  fs::path DataRoot() const { return root_.path() / "data"; }
  fs::path Library() const { return DataRoot() / "码表"; }
  fs::path File(const std::string& schema) const { return Library() / schema / "用户调整.txt"; }

  // The callback writes to reports_ through `this`, so a watch must not outlive the fixture; tests
  // keep it in a local.
  std::unique_ptr<TLUserLexiconWatch> Watch() {
    return std::make_unique<TLUserLexiconWatch>(
        Library(), Names{"五笔86", "自定义"},
        [this](const Names& changed) { reports_.push_back(changed); });
  }

  TempFolder root_;
  std::vector<Names> reports_;
};

TEST_F(UserLexiconWatchTest, RefreshReportsOnlyTheSchemasWhoseFileChanged) {
  auto watch = Watch();
  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<Names> reports;
  };
  // Steps share one watch and one folder, so their order counts: "created again" needs "removed"
  // before it, and each refresh compares with what the previous step left.
  const Step steps[] = {
      {"nothing", [] {}, {}},
      {"hand edit",
       [&] { WriteAll(File("五笔86"), "{添加}aa\t工\r\n{删除}aa\t工\r\n"); },
       {{"五笔86"}}},
      {"again without change", [] {}, {}},
      {"other file in a schema folder", [&] { WriteAll(Library() / "自定义" / "x.txt", "a"); }, {}},
      {"removed", [&] { fs::remove(File("自定义")); }, {{"自定义"}}},
      {"created again", [&] { WriteAll(File("自定义"), "{添加}bb\t了\r\n"); }, {{"自定义"}}},
      {"own write accepted",
       [&] {
         WriteAll(File("五笔86"), "{添加}cc\t以\r\n");
         // Accepting takes the file as it now stands for known, so the next refresh reports
         // nothing. A name outside the watched list changes nothing in the reports.
         watch->acceptCurrentSchema("五笔86");
         watch->acceptCurrentSchema("不在列表");
       },
       {}},
  };
  for (const Step& step : steps) {
    reports_.clear();
    step.change();
    watch->refresh();
    EXPECT_EQ(reports_, step.reports) << step.what;
  }
}

TEST_F(UserLexiconWatchTest, AFileReplacedWithEqualSizeAndTimeIsStillNoticed) {
  auto watch = Watch();
  struct stat before {};
  ASSERT_EQ(::stat(File("五笔86").c_str(), &before), 0);
  const fs::path other = Library() / "五笔86" / "other";
  WriteAll(other, "{添加}aa\t式\r\n");  // same length
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  // 工 and 式 take three bytes each in UTF-8 and the times are copied, so size and modification time
  // match the old file. The inode still differs, as both files exist before the rename.
  ASSERT_EQ(::utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
  fs::rename(other, File("五笔86"));
  watch->refresh();
  EXPECT_EQ(reports_, (std::vector<Names>{{"五笔86"}}));
}

TEST(UserLexiconEventTest, OnlyTheLibraryAboveAndTheAdjustmentFilesCount) {
  const fs::path root = "/data/码表";
  // Paths are compared by whole components: 码表x shares a prefix with the root but lies outside it.
  // An adjustment file counts directly inside a schema folder, not deeper, and Rime is left out,
  // also when written rIME.
  const std::pair<const char*, bool> cases[] = {
      {"/data/码表", true},
      {"/data", true},
      {"/", true},
      {"/data/码表/五笔86", true},
      {"/data/码表/五笔86/用户调整.txt", true},
      {"/data/码表/五笔86/五笔86.txt", false},
      {"/data/码表/五笔86/sub/用户调整.txt", false},
      {"/data/码表/Rime", false},
      {"/data/码表/rIME/用户调整.txt", false},
      {"/data/码表x/五笔86/用户调整.txt", false},
      {"/other", false},
  };
  for (const auto& [path, relevant] : cases) {
    EXPECT_EQ(UserLexiconEventRelevant(root, path), relevant) << path;
  }
}

// A hand edit reaches the callback through the folder watch alone, once however many events
// it makes; a data root that appears later is followed.
TEST(UserLexiconWatchEventsTest, HandEditIsReportedThroughTheFolderWatch) {
  TempFolder root;
  const fs::path library = root.path() / "later" / "码表";
  std::vector<Names> reports;
  TLUserLexiconWatch watch(library, {"五笔86", "桐码单字"},
                           [&](const Names& changed) { reports.push_back(changed); });
  EXPECT_EQ(watch.watchedFolders(), 1u) << "only the way to the data root is watched";
  fs::create_directories(library / "五笔86");
  fs::create_directories(library / "桐码单字");
  // The way in, the data root, the library and its two schema folders.
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return watch.watchedFolders() == 5; },
                                         std::chrono::seconds(20)));
  // Drops whatever was reported while the folders were being found.
  reports.clear();
  // The main loop does not run between these writes, so their events wait together and must end in
  // one report.
  for (int round = 0; round < 3; ++round) {
    WriteAll(library / "五笔86" / "用户调整.txt",
             std::string(static_cast<std::size_t>(round + 1), 'x'));
  }
  ASSERT_TRUE(
      platform::RunMainLoopUntil([&] { return !reports.empty(); }, std::chrono::seconds(20)));
  EXPECT_EQ(reports, (std::vector<Names>{{"五笔86"}}));
}

}  // namespace
}  // namespace tolvane::user_words::testing
