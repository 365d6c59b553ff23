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
  const fs::path existing = temp.Path() / "existing";
  const fs::path dangling = temp.Path() / "dangling";
  WriteText(existing, "user's");
  fs::create_symlink(temp.Path() / "nowhere", dangling);

  EXPECT_FALSE(CreateFileExclusively(temp.Path() / "new.json", "{}", 0600));
  EXPECT_EQ(ReadText(temp.Path() / "new.json"), "{}");
  struct stat status {};
  ASSERT_EQ(::stat((temp.Path() / "new.json").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  for (const fs::path& taken : {existing, dangling}) {
    EXPECT_EQ(CreateFileExclusively(taken, "new"), std::errc::file_exists) << taken;
  }
  EXPECT_EQ(ReadText(existing), "user's");
  EXPECT_FALSE(fs::exists(temp.Path() / "nowhere"));
  EXPECT_EQ(CreateFileExclusively(temp.Path() / "missing" / "x", ""),
            std::errc::no_such_file_or_directory);
}

TEST(ExclusiveFileTest, RenamesOnlyOntoNothingAndSwapsWholeFolders) {
  testing::TempDir temp;
  const fs::path staged = temp.Path() / ".skin-staged";
  const fs::path skin = temp.Path() / "skin";
  const fs::path other = temp.Path() / "other";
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
  EXPECT_EQ(SwapPaths(skin, temp.Path() / "missing"), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace tolvane::platform
