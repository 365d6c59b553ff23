/*
 * Checks which ZIP archives open as a skin and with which message the others are refused. Most
 * archives are built in memory, and many are then damaged by patching single header fields at the
 * offsets named below. Opening one gives a map from normalized names to contents, while a refusal
 * is compared by its text. A last group opens archives made by the zip program, so that the reader
 * is not tested against the test helper's output alone.
 */
#include "skins/archive/zip_container.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "skin_fixture.h"
#include "skins/archive/ssf_archive.h"

namespace tolvane::skin {
namespace {

using test::ZipMember;

// Has to stand before kZipFaults, which copies it while the globals of this file are initialized
// in order.
const Bytes kIni = test::bytesOf(test::kMinimalIni);
// The upper 16 bits of a member's external attributes hold its Unix mode, file type included,
// hence the shift.
constexpr std::uint32_t kSymlinkMode = 0120777u << 16;
constexpr std::uint32_t kFolderMode = 040755u << 16;
constexpr std::uint32_t kFileMode = 0100644u << 16;

// A two-member archive (skin.ini deflated, then bg.png stored) with `edit` applied.
Bytes edited(const std::function<void(test::ZipLayout&)>& edit,
             std::vector<ZipMember> members = {{"skin.ini", kIni}, {"bg.png", {1, 2, 3}, 0}}) {
  // The layout records where each header landed, so an edit can reach any record by its index.
  // Edits change bytes in place and must not move them, or these offsets would no longer fit.
  test::ZipLayout zip = test::zipArchive(members);
  edit(zip);
  return zip.bytes;
}

// Offsets inside the first member's records.
constexpr std::size_t kLocalFlags = 6, kLocalMethod = 8, kLocalCrc = 14, kLocalName = 30;
// These count from the start of a central record and are added to z.central[i]. The local offsets
// above are used as they stand, because the first local header begins at byte 0.
constexpr std::size_t kCentralFlags = 8, kCentralMethod = 10, kCentralCrc = 16,
                      kCentralCompressed = 20, kCentralUncompressed = 24, kCentralNameLength = 28,
                      kCentralDisk = 34, kCentralLocal = 42;

TEST(ZipContainerTest, ReadsMembersFoldersAndComment) {
  const Bytes png = {9, 8, 7};
  const test::ZipLayout zip = test::zipArchive({{"Skin.INI", kIni, 8, 0, kFileMode},
                                                {"img/", {}, 0, 0, kFolderMode},
                                                {"img/bg.png", png, 0},
                                                {"img\\two.png", png, 8, 0, 0, true}},
                                               "0123456789");
  // Names are lowercased and backslashes become slashes, so Skin.INI is found as skin.ini. The
  // folder member gets no entry, which leaves three files from four members.
  const FileMap files = decodeArchive(zip.bytes);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files.at(u"skin.ini"), kIni);
  EXPECT_EQ(files.at(u"img/bg.png"), png);
  EXPECT_EQ(files.at(u"img/two.png"), png);
}

// An archive whose end record promises a comment one byte shorter than the one that follows.
Bytes noSuchComment() {
  // The end record counts ten comment bytes, but eleven follow it. A reader that only looked for
  // the record's signature would still accept this archive.
  Bytes bytes = test::zipArchive({{"skin.ini", kIni}}, "0123456789").bytes;
  bytes.push_back('!');
  return bytes;
}

// Each entry holds a label, the damaged bytes and the expected message. An edit has to leave
// everything else consistent, or an earlier check would answer with another message. Where both
// headers carry a field, changing one tests their comparison and changing both tests the value
// itself. For example, the local name edit turns skin.ini into skin.inj in the local header alone.
// The repeated d/ members share a name so that the name comparison passes and the overlap is what
// gets refused.
const test::RefusedBytes kZipFaults[] = {
    {"short", test::bytesOf("PK\3\4abcdefghijklmnop"), "Truncated ZIP SSF"},
    {"comment length disagrees", noSuchComment(), "ZIP directory not found"},
    {"multidisk", edited([](auto& z) { test::patchLe16(z.bytes, z.end + 4, 1); }),
     "Multidisk ZIP unsupported"},
    {"entry counts differ", edited([](auto& z) { test::patchLe16(z.bytes, z.end + 8, 1); }),
     "Multidisk ZIP unsupported"},
    {"no entries", edited([](auto& z) {
       // Both entry counts become zero together; if they differed, the multidisk message would
       // come first, as in the case above.
       test::patchLe16(z.bytes, z.end + 8, 0);
       test::patchLe16(z.bytes, z.end + 10, 0);
     }),
     "Invalid ZIP directory"},
    {"directory size", edited([](auto& z) { test::patchLe32(z.bytes, z.end + 12, 1); }),
     "Invalid ZIP directory"},
    {"entry count short", edited([](auto& z) {
       // With one entry announced out of two, reading stops after the first record, short of the
       // directory's stated size.
       test::patchLe16(z.bytes, z.end + 8, 1);
       test::patchLe16(z.bytes, z.end + 10, 1);
     }),
     "ZIP directory size mismatch"},
    {"central signature", edited([](auto& z) { z.bytes[z.central[1]] = 'X'; }),
     "Truncated ZIP entry"},
    {"encrypted", edited([](auto& z) {
       // Bit 0 of the flags marks an encrypted member. It is set in both headers so that they
       // still agree.
       test::patchLe16(z.bytes, z.central[0] + kCentralFlags, 1);
       test::patchLe16(z.bytes, kLocalFlags, 1);
     }),
     "Encrypted/unsupported ZIP SSF"},
    {"method 12",
     edited([](auto& z) { test::patchLe16(z.bytes, z.central[0] + kCentralMethod, 12); }),
     "Encrypted/unsupported ZIP SSF"},
    {"zip64 size", edited([](auto& z) {
       // In a 32-bit size field this value says that the real size is in a ZIP64 record.
       test::patchLe32(z.bytes, z.central[0] + kCentralCompressed, 0xFFFFFFFF);
     }),
     "ZIP64/multidisk SSF unsupported"},
    {"disk start",
     edited([](auto& z) { test::patchLe16(z.bytes, z.central[0] + kCentralDisk, 1); }),
     "ZIP64/multidisk SSF unsupported"},
    {"empty name",
     edited([](auto& z) { test::patchLe16(z.bytes, z.central[0] + kCentralNameLength, 0); }),
     "Invalid ZIP filename"},
    {"name past directory",
     edited([](auto& z) { test::patchLe16(z.bytes, z.central[1] + kCentralNameLength, 400); }),
     "Invalid ZIP filename"},
    {"bad UTF-8 name", test::zipArchive({{"skin.ini", kIni}, {"\xC0\x80", {}}}).bytes,
     "Invalid UTF-8; use UTF-8 or UTF-16 skin.ini"},
    {"path escape", test::zipArchive({{"skin.ini", kIni}, {"../evil.png", {1}}}).bytes,
     "Unsafe SSF path component"},
    {"absolute path", test::zipArchive({{"skin.ini", kIni}, {"/etc/x", {1}}}).bytes,
     "Unsafe SSF path component"},
    {"symbolic link",
     test::zipArchive(
         {{"skin.ini", kIni}, {"link.png", test::bytesOf("skin.ini"), 0, 0, kSymlinkMode}})
         .bytes,
     "ZIP links/special files rejected"},
    {"pipe", test::zipArchive({{"skin.ini", kIni}, {"fifo", {}, 0, 0, 0010644u << 16}}).bytes,
     "ZIP links/special files rejected"},
    {"local offset",
     edited([](auto& z) { test::patchLe32(z.bytes, z.central[0] + kCentralLocal, 1); }),
     "Invalid ZIP local header"},
    {"local method", edited([](auto& z) { test::patchLe16(z.bytes, kLocalMethod, 0); }),
     "ZIP local/central mismatch"},
    {"local name", edited([](auto& z) { z.bytes[kLocalName + 7] = 'j'; }),
     "ZIP range/name mismatch"},
    {"local checksum", edited([](auto& z) { z.bytes[kLocalCrc] ^= 1; }),
     "ZIP size/checksum header mismatch"},
    {"checksum", edited([](auto& z) {
       // The same bit flips in both headers, so they agree with each other and only the checksum
       // computed from the data can differ.
       z.bytes[kLocalCrc] ^= 1;
       z.bytes[z.central[0] + kCentralCrc] ^= 1;
     }),
     "ZIP CRC mismatch"},
    {"member over 64 MiB", edited([](auto& z) {
       // One byte more than 64 MiB, declared in both headers; offset 22 is the uncompressed size
       // in the local header.
       test::patchLe32(z.bytes, z.central[0] + kCentralUncompressed, 0x4000001);
       test::patchLe32(z.bytes, 22, 0x4000001);
     }),
     "ZIP expansion limit exceeded"},
    {"stored sizes differ", edited([](auto& z) {
       // The stored bg.png has three bytes. Declaring two compressed bytes in both headers leaves
       // them in agreement but at odds with the uncompressed size.
       test::patchLe32(z.bytes, z.central[1] + kCentralCompressed, 2);
       test::patchLe32(z.bytes, z.local[1] + 18, 2);
     }),
     "Stored ZIP length mismatch"},
    {"deflate shorter than declared", edited([](auto& z) {
       // Both headers now declare 100 bytes, so the end of the deflate stream no longer falls at
       // the declared size.
       test::patchLe32(z.bytes, z.central[0] + kCentralUncompressed, 100);
       test::patchLe32(z.bytes, 22, 100);
     }),
     "Invalid/trailing/oversized compressed SSF data"},
    {"nonempty folder", test::zipArchive({{"skin.ini", kIni}, {"d/", {1}, 0}}).bytes,
     "Nonempty ZIP directory"},
    {"two records, one member",
     edited([](auto& z) { test::patchLe32(z.bytes, z.central[2] + kCentralLocal, z.local[1]); },
            {{"skin.ini", kIni}, {"d/", {}, 0}, {"d/", {}, 0}}),
     "Overlapping ZIP members"},
    {"names differing in case",
     test::zipArchive({{"skin.ini", kIni}, {"A.png", {1}}, {"a.PNG", {2}}}).bytes,
     "Duplicate SSF filename"},
    {"file and folder", test::zipArchive({{"skin.ini", kIni}, {"a", {1}}, {"a/b.png", {2}}}).bytes,
     "SSF file/directory collision"},
    {"skin.ini in a folder", test::zipArchive({{"dir/skin.ini", kIni}}).bytes,
     "SSF has no root skin.ini"},
};

TEST(ZipContainerTest, RefusesEachFaultWithItsMessage) {
  for (const auto& c : kZipFaults) {
    EXPECT_EQ(test::archiveError(c.bytes), c.error) << c.name;
  }
}

// Attributes of zero carry no file type and count as an ordinary file. A folder member a/ may
// stand beside a/b.png, whereas a file named a is refused as a collision in the table above.
TEST(ZipContainerTest, AcceptsTypelessAttributesAndFolderMembers) {
  const FileMap files = decodeArchive(
      test::zipArchive(
          {{"skin.ini", kIni, 8, 0, 0}, {"a/", {}, 0, 0, kFolderMode}, {"a/b.png", {1}}})
          .bytes);
  EXPECT_TRUE(files.contains(u"a/b.png"));
  EXPECT_FALSE(files.contains(u"a"));
}

TEST(ZipContainerTest, EveryTruncationIsRefused) {
  const Bytes whole =
      test::zipArchive({{"skin.ini", kIni}, {"img/", {}, 0}, {"img/bg.png", Bytes(300, 7)}}, "note")
          .bytes;
  // The whole archive has to open first, or the refusals below would prove nothing about
  // truncation.
  ASSERT_EQ(test::archiveError(whole), "");
  // Covers each shorter length from zero up to one byte less than the whole, including cuts inside
  // the closing comment.
  for (std::size_t length = 0; length < whole.size(); ++length) {
    EXPECT_NE(test::archiveError(Bytes(whole.begin(), whole.begin() + length)), "") << length;
  }
}

TEST(ZipContainerTest, TotalExpansionIsBounded) {
  // No member exceeds 64 MiB: the first is exactly that, the second 4096 bytes less and the third
  // 8192 bytes. Together they come to 128 MiB and 4096 bytes, so the refusal has to come from the
  // running total.
  const std::vector<ZipMember> members = {{"skin.ini", kIni},
                                          {"a.bin", {}, 8, 0, 0, false, 0x4000000},
                                          {"b.bin", {}, 8, 0, 0, false, 0x4000000 - 4096},
                                          {"c.bin", {}, 8, 0, 0, false, 8192}};
  EXPECT_EQ(test::archiveError(test::zipArchive(members).bytes), "ZIP expansion limit exceeded");
}

TEST(ZipContainerTest, BombStopsAtTheDeclaredSize) {
  test::ZipLayout zip = test::zipArchive(
      {{"skin.ini", kIni}, {"bomb.bin", {}, 8, 0, 0, false, std::uint64_t{1} << 28}});
  // The data expands to 256 MiB, but both headers claim 1000 bytes. A check of the declared sizes
  // alone would let it through, so inflating itself has to stop.
  test::patchLe32(zip.bytes, zip.central[1] + kCentralUncompressed, 1000);
  test::patchLe32(zip.bytes, zip.local[1] + 22, 1000);
  // Read after the archive is built, so that building it does not count. The peak may then grow by
  // less than 16 MiB, far below the 256 MiB of a full expansion.
  const long before = test::peakResidentKiB();
  EXPECT_EQ(test::archiveError(zip.bytes), "Invalid/trailing/oversized compressed SSF data");
  EXPECT_LT(test::peakResidentKiB() - before, 16 * 1024);
}

// Archives written by the zip program: deflated, stored, streamed (data descriptors), with
// folder members; a stored symbolic link is refused.
class ZipProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    test::writeFile(dir_.path() / "skin.ini", test::bytesOf("[scheme_h1]\npic=img/bg.png\n"));
    test::writeFile(dir_.path() / "img" / "bg.png", test::solidPng(7, 5, 0x336699FF));
  }
  Bytes zipped(std::vector<std::string> options) {
    std::vector<std::string> arguments = {"zip", "-q", "-r"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    // The dash makes zip write the archive to its standard output, where it is captured. As a pipe
    // cannot be rewound, sizes and checksums follow the data in descriptors.
    arguments.insert(arguments.end(), {"-", "skin.ini", "img"});
    return test::captureProgram(dir_.path(), arguments);
  }
  test::TempDir dir_;
};

TEST_F(ZipProgramTest, ArchivesOpen) {
  const Bytes png = test::readFile(dir_.path() / "img" / "bg.png");
  // The default deflates, -0 stores, and -9 -X compresses hardest and leaves out extra file
  // attributes.
  for (const auto& options : std::vector<std::vector<std::string>>{{}, {"-0"}, {"-9", "-X"}}) {
    const FileMap files = decodeArchive(zipped(options));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files.at(u"img/bg.png"), png);
  }
}

TEST_F(ZipProgramTest, FileWrittenInPlaceOpens) {
  // Writing to a real file lets zip go back and fill in the local headers, a different layout from
  // the streamed one.
  ASSERT_EQ(test::runProgram(dir_.path(), {"zip", "-q", "-r", "skin.ssf", "skin.ini", "img"}), 0);
  EXPECT_EQ(decodeArchive(test::readFile(dir_.path() / "skin.ssf")).size(), 2u);
}

TEST_F(ZipProgramTest, StoredSymbolicLinkIsRefused) {
  // The target is relative to the link's own folder and leads to the real skin.ini, so the link is
  // refused for being a link and not for dangling.
  std::filesystem::create_symlink("../skin.ini", dir_.path() / "img" / "link.png");
  // zip stores a link's target uncompressed, which it refuses to stream into a pipe.
  ASSERT_EQ(test::runProgram(dir_.path(), {"zip", "-q", "-r", "-y", "skin.ssf", "skin.ini", "img"}),
            0);
  EXPECT_EQ(test::archiveError(test::readFile(dir_.path() / "skin.ssf")),
            "ZIP links/special files rejected");
}

}  // namespace
}  // namespace tolvane::skin
