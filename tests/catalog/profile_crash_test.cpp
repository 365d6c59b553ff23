// Writers that die or run out of space part-way through a commit.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "catalog/profile/profile_files.h"
#include "catalog_fixture.h"
#include "profile_fixture.h"

namespace tolvane::catalog {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using testing::ReadText;
using testing::RunInChild;
using testing::TemporaryFolder;

// The two documents share their keys but differ in every value, and the keys are spread over the
// files of the group, so a mixture of old and new files would equal neither Settings(kOld) nor
// Settings(kNew).
const json kOld = {{"pageSize", 5},
                   {"schema", "桐码单字"},
                   {"ordinarySelectionKeys", "1 2 3 4 5 6 7 8 9 0"},
                   {"note", "old"}};
const json kNew = {{"pageSize", 9},
                   {"schema", "五笔86"},
                   {"ordinarySelectionKeys", "a s d f g h j k l ;"},
                   {"note", "new"}};

// Reduces a document to the four compared keys: a key that is absent becomes null and fails the
// comparison, while other keys a read may add are ignored.
json Settings(const json& document) {
  return {{"pageSize", document.value("pageSize", json())},
          {"schema", document.value("schema", json())},
          {"ordinarySelectionKeys", document.value("ordinarySelectionKeys", json())},
          {"note", document.value("note", json())}};
}

json ReadSettings(const fs::path& config) {
  platform::Error error;
  std::optional<SettingsDocument> document = TLReadProfile(config, &error);
  EXPECT_TRUE(document) << error.message;
  // Falls back to an empty object, not to null, because value() in Settings throws on JSON that is
  // no object.
  return Settings(document.value_or(json::object()));
}

// A writer killed just after any step of publishing leaves readers the new group whole, and
// the next writer (another process) completes it before its own change.
TEST(ProfileCrash, WriterKilledAfterEachStepLeavesAWholeGroup) {
  // Even a kill at "journal", the first step listed, must read as kNew, so the journal alone is
  // enough to settle the commit.
  const char* steps[] = {"journal", "config.txt", "selection.json", "自定义选重键.txt", "done"};
  for (const char* step : steps) {
    SCOPED_TRACE(step);
    TemporaryFolder folder;
    fs::path config = folder.path() / "config.txt";
    ASSERT_TRUE(TLWriteProfile(config, kOld, nullptr));
    int status = RunInChild([&] {
      TLSetProfilePublishObserver([&](std::string_view done) {
        if (done == step)
          ::raise(SIGKILL);
      });
      // If no reported step equals this one, the child exits normally with 0, so the signal check
      // below also catches a step name that never occurs.
      TLWriteProfile(config, kNew, nullptr);
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(ReadSettings(config), Settings(kNew));

    // The observer was set only in the killed child, so this fork from the parent publishes
    // without interruption.
    int next = RunInChild([&] {
      json change = kNew;
      change["note"] = "next";
      ::_exit(TLWriteProfile(config, change, nullptr) ? 0 : 1);
    });
    ASSERT_TRUE(testing::ExitedWith(next, 0));
    EXPECT_FALSE(fs::exists(folder.path() / ".profile-pending.json"));
    json expected = Settings(kNew);
    expected["note"] = "next";
    EXPECT_EQ(ReadSettings(config), expected);
  }
}

// With the file-size limit below the new text, the write reports an error and the settings
// read as before.
TEST(ProfileCrash, FullDiskFailsTheWriteAndLosesNothing) {
  TemporaryFolder folder;
  fs::path config = folder.path() / "config.txt";
  ASSERT_TRUE(TLWriteProfile(config, kOld, nullptr));
  std::string before = ReadText(config);
  json large = kNew;
  large["note"] = std::string(200000, 'n');
  int status = RunInChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    // Only the child is limited, to 64 KiB per file; with SIGXFSZ ignored, a write past that fails
    // with EFBIG instead of ending the process, and the 200000-byte note cannot fit.
    rlimit limit{65536, 65536};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    platform::Error error;
    bool written = TLWriteProfile(config, large, &error);
    ::_exit(!written && !error.message.empty() ? 0 : 1);
  });
  EXPECT_TRUE(testing::ExitedWith(status, 0));
  EXPECT_EQ(ReadText(config), before);
  EXPECT_EQ(ReadSettings(config), Settings(kOld));
  std::size_t files = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder.path()))
    files += entry.path() != config ? 1 : 0;
  EXPECT_EQ(files, 2u) << "only selection.json and the selection keys beside config.txt";
}

}  // namespace
}  // namespace tolvane::catalog
