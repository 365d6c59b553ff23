/*
 * Reads regular files, whole or just the head, and refuses everything else without waiting on it.
 * TryReadRegularFile tells the caller why it failed, while ReadRegularFileHead reduces a failure
 * to an empty string. The FIFO has no writer and the device has no end, so a plain blocking open
 * or an unbounded read would hang the test instead of failing it.
 */
#include "core/table/text/regular_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "tests/support/temporary_folder.h"

namespace tolvane::core {
namespace {

namespace fs = std::filesystem;
using Failure = RegularFileFailure;

TEST(RegularFile, ReadsRegularFilesOnlyAndNeverBlocks) {
  test_support::TemporaryFolder folder;
  const fs::path four = folder.write("four", "abcd");
  fs::create_directory(folder.path() / "folder");
  ASSERT_EQ(::mkfifo((folder.path() / "fifo").c_str(), 0600), 0);
  fs::create_symlink(four, folder.path() / "link");
  struct Case {
    const char* name;
    fs::path path;
    // The limit is inclusive: four bytes pass at 4, and at 3 the read fails with no bytes at all,
    // not with a shortened text.
    std::uint64_t limit;
    FinalLink link;
    Failure failure;
    // An errno value, or 0 on success. Different numbers can share one failure: ENOENT and ENOTDIR
    // both mean missing.
    int number;
    std::string bytes;
  } cases[] = {
      {"whole file", four, 4, FinalLink::kFollow, Failure::kNone, 0, "abcd"},
      {"above the limit", four, 3, FinalLink::kFollow, Failure::kTooLarge, EFBIG, ""},
      {"missing", folder.path() / "none", 9, FinalLink::kFollow, Failure::kMissing, ENOENT, ""},
      {"below a file", four / "x", 9, FinalLink::kFollow, Failure::kMissing, ENOTDIR, ""},
      {"folder", folder.path() / "folder", 9, FinalLink::kFollow, Failure::kNotRegular, EISDIR, ""},
      {"FIFO", folder.path() / "fifo", 9, FinalLink::kFollow, Failure::kNotRegular, EINVAL, ""},
      {"device", "/dev/zero", 9, FinalLink::kFollow, Failure::kNotRegular, EINVAL, ""},
      {"link followed", folder.path() / "link", 9, FinalLink::kFollow, Failure::kNone, 0, "abcd"},
      {"link refused", folder.path() / "link", 9, FinalLink::kRefuse, Failure::kNotRegular, ELOOP,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RegularFileRead read = TryReadRegularFile(c.path, c.limit, c.link);
    EXPECT_EQ(read.failure, c.failure);
    EXPECT_EQ(read.number, c.number);
    EXPECT_EQ(read.bytes, c.bytes);
  }
}

TEST(RegularFile, HeadIsAtMostTheFirstBytesOfARegularFile) {
  test_support::TemporaryFolder folder;
  const fs::path four = folder.write("four", "abcd");
  ASSERT_EQ(::mkfifo((folder.path() / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(ReadRegularFileHead(four, 2), "ab");
  // Asking for more than the file holds is no error; the head is then the whole file.
  EXPECT_EQ(ReadRegularFileHead(four, 8), "abcd");
  EXPECT_EQ(ReadRegularFileHead(folder.path() / "fifo", 8), "");
  EXPECT_EQ(ReadRegularFileHead(folder.path() / "none", 8), "");
}

}  // namespace
}  // namespace tolvane::core
