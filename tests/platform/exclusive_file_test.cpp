#include "platform/exclusive_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform_fixture.h"

namespace tolvane::platform {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::WriteText;

TEST(ExclusiveFileTest, CreatesOnlyWhereNothingIs) {
  testing::TempDir temp;
  const fs::path existing = temp.path() / "existing";
  const fs::path dangling = temp.path() / "dangling";
  WriteText(existing, "user's");
  fs::create_symlink(temp.path() / "nowhere", dangling);

  EXPECT_FALSE(CreateFileExclusively(temp.path() / "new.json", "{}", 0600));
  EXPECT_EQ(ReadText(temp.path() / "new.json"), "{}");
  struct stat status {};
  ASSERT_EQ(::stat((temp.path() / "new.json").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  for (const fs::path& taken : {existing, dangling}) {
    EXPECT_EQ(CreateFileExclusively(taken, "new"), std::errc::file_exists) << taken;
  }
  EXPECT_EQ(ReadText(existing), "user's");
  EXPECT_FALSE(fs::exists(temp.path() / "nowhere"));
  EXPECT_EQ(CreateFileExclusively(temp.path() / "missing" / "x", ""),
            std::errc::no_such_file_or_directory);
}

TEST(ExclusiveFileTest, RenamesOnlyOntoNothingAndSwapsWholeFolders) {
  testing::TempDir temp;
  const fs::path staged = temp.path() / ".skin-staged";
  const fs::path skin = temp.path() / "skin";
  const fs::path other = temp.path() / "other";
  fs::create_directories(staged);
  WriteText(staged / "a", "staged");
  fs::create_directories(other);
  WriteText(other / "a", "other");

  EXPECT_FALSE(RenameExclusively(staged, skin));
  EXPECT_EQ(ReadText(skin / "a"), "staged");
  EXPECT_FALSE(fs::exists(staged));

  fs::create_directories(staged);
  for (const fs::path& taken : {skin, other}) {
    EXPECT_EQ(RenameExclusively(staged, taken), std::errc::file_exists) << taken;
  }
  EXPECT_EQ(ReadText(skin / "a"), "staged");
  EXPECT_TRUE(fs::exists(staged));

  EXPECT_FALSE(SwapPaths(skin, other));
  EXPECT_EQ(ReadText(skin / "a"), "other");
  EXPECT_EQ(ReadText(other / "a"), "staged");
  EXPECT_EQ(SwapPaths(skin, temp.path() / "missing"), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace tolvane::platform
