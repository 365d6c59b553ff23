/*
 * Checks SHA-256 over bytes in memory, over a stream fed in pieces and over files, against digests
 * written out in the tests. The first test sends the same bytes down all three paths, so a
 * difference between them shows which path is at fault. The second holds file digests to rules on
 * links, size and file kind, and checks which fault is thrown.
 */
#include "platform/sha256.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <system_error>

#include "platform_fixture.h"

namespace tolvane::platform {
namespace {

TEST(Sha256Test, KnownDigestsOfBytesChunksAndFiles) {
  struct Case {
    std::string bytes;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  testing::TempDir temp;
  for (const Case& c : cases) {
    EXPECT_EQ(Sha256Hex(c.bytes), c.digest);
    Sha256Stream stream;
    // 4097 is one more than a multiple of the 64-byte hash block, so the pieces end inside blocks
    // and the stream must carry the rest over. A million bytes make 244 full pieces and one of
    // 332; empty input makes no call at all.
    for (std::size_t at = 0; at < c.bytes.size(); at += 4097) {
      stream.Update(std::string_view(c.bytes).substr(at, 4097));
    }
    EXPECT_EQ(HexDigest(stream.Finish()), c.digest);
    EXPECT_EQ(Sha256Hex(""), HexDigest(stream.Finish())) << "a finished stream starts afresh";
    const auto file = temp.path() / "data.bin";
    testing::WriteText(file, c.bytes);
    EXPECT_EQ(Sha256HexOfFile(file), c.digest);
  }
  EXPECT_THROW(Sha256OfFile(temp.path() / "missing"), std::system_error);
  // A FIFO in a file's place is refused at once instead of holding the reader.
  ASSERT_EQ(::mkfifo((temp.path() / "fifo").c_str(), 0600), 0);
  EXPECT_THROW(Sha256OfFile(temp.path() / "fifo"), std::system_error);
}

// Each rule a file digest can be held to, told apart by the fault it names.
TEST(Sha256Test, FileDigestRulesNameTheirFault) {
  testing::TempDir temp;
  const auto file = temp.path() / "data.bin";
  testing::WriteText(file, "abc");
  std::filesystem::create_symlink(file, temp.path() / "link");
  // Being no standard exception, this can only come from the hook below, not from a failure to
  // read.
  struct Stop {};
  struct Case {
    const char* name;
    FileDigestRules rules;
    std::filesystem::path path;
    // Empty where the digest must succeed; it must then be that of "abc", whose 3 bytes the size
    // rule counts.
    std::optional<FileDigestFault> fault;
  } cases[] = {
      {"right size", {true, 3, {}}, file, std::nullopt},
      {"other size", {true, 4, {}}, file, FileDigestFault::kSize},
      {"link followed", {}, temp.path() / "link", std::nullopt},
      {"link refused", {false, {}, {}}, temp.path() / "link", FileDigestFault::kOpen},
      {"folder", {}, temp.path(), FileDigestFault::kNotRegular},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.fault) {
      EXPECT_EQ(Sha256HexOfFile(c.path, c.rules), Sha256Hex("abc"));
      continue;
    }
    try {
      Sha256OfFile(c.path, c.rules);
      ADD_FAILURE() << "no fault";
    } catch (const FileDigestError& error) {
      EXPECT_EQ(error.fault(), *c.fault);
    }
  }
  FileDigestRules stopping;
  // What the hook throws must leave the digest call unchanged, which lets a caller stop a long
  // read.
  stopping.beforeChunk = [] { throw Stop{}; };
  EXPECT_THROW(Sha256OfFile(file, stopping), Stop);
}

}  // namespace
}  // namespace tolvane::platform
