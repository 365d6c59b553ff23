#include "platform/file_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <system_error>

#include "platform_fixture.h"

namespace tolvane::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Whether another process could take the lock now.
bool FreeForAnotherProcess(const fs::path& lockPath) {
  const pid_t child = ::fork();
  if (child == 0)
    ::_exit(FileLock::TryAcquire(lockPath) ? 0 : 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FileLockTest, SideFileIsPrivateAndTheLockExcludesOthersUntilReleased) {
  testing::TempDir temp;
  const fs::path lockPath = temp.path() / "config.txt.lock";
  {
    FileLock held = FileLock::Acquire(lockPath);
    struct stat status {};
    ASSERT_EQ(::stat(lockPath.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_FALSE(FileLock::TryAcquire(lockPath)) << "a second holder in this process";
    EXPECT_FALSE(FreeForAnotherProcess(lockPath));
    FileLock moved = std::move(held);
    EXPECT_FALSE(FreeForAnotherProcess(lockPath)) << "moving must not release";
  }
  EXPECT_TRUE(FreeForAnotherProcess(lockPath));
  EXPECT_TRUE(FileLock::TryAcquire(lockPath));
  EXPECT_TRUE(fs::exists(lockPath)) << "the side file stays";
}

TEST(FileLockTest, RetryingGivesUpAfterTheDurationAndSucceedsWhenFree) {
  testing::TempDir temp;
  const fs::path lockPath = temp.path() / "用户调整.txt.lock";
  {
    FileLock held = FileLock::Acquire(lockPath);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(FileLock::AcquireWithin(lockPath, 60ms, 20ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 60ms);
  }
  EXPECT_TRUE(FileLock::AcquireWithin(lockPath, 2000ms, 20ms));
}

TEST(FileLockTest, RefusesLinksAndMissingFolders) {
  testing::TempDir temp;
  const fs::path target = temp.path() / "target";
  const fs::path link = temp.path() / "layout.lock";
  fs::create_symlink(target, link);
  struct Case {
    fs::path path;
    int error;
  } cases[] = {{link, ELOOP}, {temp.path() / "missing" / "x.lock", ENOENT}};
  for (const Case& c : cases) {
    try {
      FileLock::Acquire(c.path);
      ADD_FAILURE() << c.path;
    } catch (const std::system_error& error) {
      EXPECT_EQ(error.code().value(), c.error) << c.path;
    }
    EXPECT_THROW(FileLock::TryAcquire(c.path), std::system_error);
  }
  EXPECT_FALSE(fs::exists(target)) << "the link's target must not be created";
}

}  // namespace
}  // namespace tolvane::platform
