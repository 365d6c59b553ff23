// Replacing files through a temporary sibling: a failed write never damages the target.

#include "core/table/settings/atomic_file_write.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstddef>
#include <filesystem>
#include <string>

#include "composition_fixture.h"
#include "settings_fixture.h"

namespace tolvane::core::testing {
namespace {

namespace fs = std::filesystem;

// Counts direct entries without descending into subfolders. A default-constructed
// directory_iterator is the end marker, so the distance is the number of entries, and a temporary
// sibling left behind would raise it by one.
std::size_t EntryCount(const fs::path& folder) {
  return std::size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Lowers the largest file size this process may write, so that a write fails midway.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // The default action of SIGXFSZ ends the process. With the signal ignored, a write past the
    // limit fails with an error instead, which the code under test can report. It has to be
    // ignored before the limit drops.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit lowered = previous_;
    // Lowering the soft limit alone leaves the hard limit in place, so the destructor can raise
    // the soft limit again without privileges.
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  // A copy would restore the limit and the handler a second time, possibly while another limit is
  // in force.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

TEST(WriteFileAtomically, CreatesAndReplacesLeavingNoTemporaryFile) {
  const TempFolder folder;
  const auto path = folder.path() / "config.txt";
  ASSERT_TRUE(WriteFileAtomically(path, std::string_view("a long first content")));
  EXPECT_EQ(ReadFileBytes(path), "a long first content");
  // Shorter than the first content on purpose: overwriting in place without truncation would leave
  // the tail of the long text behind.
  ASSERT_TRUE(WriteFileAtomically(path, std::string_view("short")));
  EXPECT_EQ(ReadFileBytes(path), "short");
  // An empty view is valid content and leaves an existing file of zero bytes.
  ASSERT_TRUE(WriteFileAtomically(path, std::string_view()));
  EXPECT_EQ(ReadFileBytes(path), "");
  EXPECT_EQ(EntryCount(folder.path()), 1u);
}

TEST(WriteFileAtomically, FailedWriteKeepsTheOldContent) {
  const TempFolder folder;
  const auto path = folder.path() / "config.txt";
  folder.write("config.txt", "old settings");
  // 64 KiB against a limit of 4096 bytes, so the write can start but cannot complete.
  const std::string large(std::size_t{64} * 1024, 'x');
  {
    // The inner scope lifts the limit before the checks below, which need normal file access.
    const FileSizeLimit limit(4096);
    EXPECT_FALSE(WriteFileAtomically(path, std::string_view(large)));
  }
  EXPECT_EQ(ReadFileBytes(path), "old settings");
  EXPECT_EQ(EntryCount(folder.path()), 1u);
}

TEST(WriteFileAtomically, RefusedTargetsChangeNothing) {
  const TempFolder folder;
  fs::create_directory(folder.path() / "folder");
  // The embedded NUL case builds its string with an explicit length of 3; without it the name
  // would end at the NUL and become the valid name "a".
  struct Case {
    const char* name;
    fs::path path;
  };
  const Case cases[] = {
      {"empty path", fs::path()},
      {"embedded NUL", folder.path() / std::string("a\0b", 3)},
      {"missing parent folder", folder.path() / "missing" / "x.txt"},
      {"a folder is in the way", folder.path() / "folder"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(WriteFileAtomically(c.path, std::string_view("x"))) << c.name;
  }
  EXPECT_TRUE(fs::is_directory(folder.path() / "folder"));
  // The one entry is the folder created above, so no refused call left a target or a temporary
  // file.
  EXPECT_EQ(EntryCount(folder.path()), 1u);
}

TEST(WriteFileAtomically, FollowsLinksAndKeepsPermissions) {
  const TempFolder folder;
  const auto real = folder.write("real.txt", "old");
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const auto link = folder.path() / "link.txt";
  // The target is relative, so it resolves against the folder that holds the link, not the working
  // directory.
  fs::create_symlink("real.txt", link);

  ASSERT_TRUE(WriteFileAtomically(link, std::string_view("new")));
  // Renaming a temporary file over the link's own path would turn the link into a regular file and
  // leave real.txt with its old content.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFileBytes(real), "new");
  // The replacement is a new file, so the mode 0640 has to be carried over from the old one rather
  // than left to the umask.
  EXPECT_EQ(fs::status(real).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
}  // namespace tolvane::core::testing
