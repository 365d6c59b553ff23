#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tolvane::test_support {
namespace {

namespace fs = std::filesystem;

TEST(TemporaryFolderTest, EachIsNewEmptyCanonicalAndGoesWithItsContents) {
  fs::path kept;
  {
    const TemporaryFolder first, second;
    kept = first.path();
    EXPECT_NE(first.path(), second.path());
    EXPECT_TRUE(fs::is_directory(first.path()));
    EXPECT_TRUE(fs::is_empty(first.path()));
    EXPECT_EQ(first.path(), fs::canonical(first.path()));
    fs::create_directories(first.path() / "a/b");
    std::ofstream(first.path() / "a/b/c.txt") << "x";
  }
  EXPECT_FALSE(fs::exists(kept));
}

}  // namespace
}  // namespace tolvane::test_support
