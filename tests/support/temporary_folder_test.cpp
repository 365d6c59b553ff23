/*
 * Checks the life of a scratch folder on the real file system: creation, placement below a parent,
 * writing, emptying and removal.
 */
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tolvane::test_support {
namespace {

namespace fs = std::filesystem;

TEST(TemporaryFolderTest, EachIsNewEmptyCanonicalAndGoesWithItsContents) {
  // Declared outside the block so that the path outlives the folder and can be looked up after the
  // destructor has run.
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

TEST(TemporaryFolderTest, MayLieBelowAGivenFolder) {
  const TemporaryFolder outer;
  const TemporaryFolder inner(outer.path());
  EXPECT_EQ(inner.path().parent_path(), outer.path());
  EXPECT_TRUE(fs::is_empty(inner.path()));
  // The parent has to exist already, since only the last path component is created.
  EXPECT_THROW(TemporaryFolder(outer.path() / "absent"), std::runtime_error);
}

TEST(TemporaryFolderTest, WritesBelowItselfAndEmptiesItself) {
  const TemporaryFolder folder;
  // The explicit length of 3 keeps the zero byte and what follows it; a plain literal would end at
  // x.
  const fs::path written = folder.write("a/b/c.txt", std::string_view("x\0y", 3));
  EXPECT_EQ(written, folder.path() / "a/b/c.txt");
  std::ifstream in(written, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string("x\0y", 3));
  // Writing the same file again replaces its three bytes with one, so old content does not linger
  // behind shorter content.
  EXPECT_EQ(fs::file_size(folder.write("a/b/c.txt", "z")), 1u);
  // A file where the parent folder should be.
  EXPECT_THROW(folder.write("a/b/c.txt/d", "x"), std::runtime_error);

  // The folder itself has to survive, because the object keeps using the same path.
  folder.clear();
  EXPECT_TRUE(fs::is_directory(folder.path()));
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

}  // namespace
}  // namespace tolvane::test_support
