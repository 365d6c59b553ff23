#include "skins/archive/skin_container.h"

#include <gtest/gtest.h>

#include <functional>

#include "skin_fixture.h"
#include "skins/archive/ssf_archive.h"

namespace tolvane::skin {
namespace {

using test::SkinEntry;

const Bytes kIni = test::bytesOf(test::kMinimalIni);

// An image of one skin.ini entry with `edit` applied, wrapped in a valid container.
Bytes editedImage(const std::function<void(Bytes&)>& edit,
                  std::vector<SkinEntry> entries = {{u"skin.ini", kIni}}) {
  Bytes image = test::skinImage(entries);
  edit(image);
  return test::skinFile(test::skinBody(image));
}

Bytes bodyWithExpansion(std::uint32_t expanded, const Bytes& stream) {
  Bytes body;
  test::putLe32(body, expanded);
  body.insert(body.end(), stream.begin(), stream.end());
  return test::skinFile(body);
}

Bytes block(std::initializer_list<std::uint8_t> tail) {
  Bytes plain(16 - tail.size(), 0x41);
  plain.insert(plain.end(), tail);
  return test::skinFile(plain, false);
}

TEST(SkinContainerTest, ReadsEntriesWithGapsAndNormalisedNames) {
  const Bytes png = {1, 2, 3};
  const FileMap files = decodeArchive(
      test::skinContainer({{u"Skin.INI", kIni}, {u"Img\\BG.png", png, 5}, {u"a", {}, 1}}));
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files.at(u"skin.ini"), kIni);
  EXPECT_EQ(files.at(u"img/bg.png"), png);
  EXPECT_TRUE(files.at(u"a").empty());
}

// The first entry of a one-slot table.
constexpr std::size_t kEntry = 12;

Bytes exactly64MiB() {
  Bytes exact(0x4000000, 0);
  std::copy_n("Skin\3\0\0\0", 8, exact.begin());
  return exact;
}

Bytes version2() {
  Bytes bytes = test::skinContainer({{u"skin.ini", kIni}});
  bytes[4] = 2;
  return bytes;
}

Bytes zeros() {
  return Bytes(4096, 0);
}

Bytes trailingStream() {
  Bytes stream = test::zlibStream(test::skinImage({{u"skin.ini", kIni}}));
  stream.push_back(0);
  return stream;
}

// Each input is made only when its case runs: some take 64 MiB.
struct ContainerFault {
  const char* name;
  Bytes (*bytes)();
  const char* error;
};
const ContainerFault kContainerFaults[] = {
    {"three bytes", [] { return Bytes(3, 'S'); }, "SSF input size limit"},
    {"over 64 MiB", [] { return Bytes(0x4000001, 0); }, "SSF input size limit"},
    {"exactly 64 MiB is read", exactly64MiB, "Invalid SSF ciphertext size"},
    {"signature", [] { return test::bytesOf("ABCDEFGHIJKLMNOPQRSTUVWXYZ"); },
     "Unsupported SSF signature"},
    {"version", version2, "Unsupported Skin version"},
    {"short", [] { return test::bytesOf(std::string("Skin\3\0\0\0", 8) + "0123456789"); },
     "Unsupported Skin version"},
    {"ciphertext size",
     [] { return test::bytesOf(std::string("Skin\3\0\0\0", 8) + std::string(17, 'x')); },
     "Invalid SSF ciphertext size"},
    {"padding 0", [] { return block({0}); }, "Invalid SSF padding"},
    {"padding 17", [] { return block({17}); }, "Invalid SSF padding"},
    {"padding bytes differ",
     [] {
       return block({2, 3, 3});
     },
     "Invalid SSF padding"},
    {"all padding", [] { return test::skinFile({}); }, "Truncated SSF integer"},
    {"body of 3 bytes",
     [] {
       return test::skinFile({8, 0, 0});
     },
     "Truncated SSF integer"},
    {"expansion 7", [] { return bodyWithExpansion(7, test::zlibStream(Bytes(7))); },
     "SSF expansion limit exceeded"},
    {"expansion over 128 MiB",
     [] { return bodyWithExpansion(0x8000001, test::zlibStream(Bytes(8))); },
     "SSF expansion limit exceeded"},
    {"stream shorter than E", [] { return bodyWithExpansion(5000, test::zlibStream(zeros())); },
     "Invalid/trailing/oversized compressed SSF data"},
    {"stream longer than E", [] { return bodyWithExpansion(4000, test::zlibStream(zeros())); },
     "Invalid/trailing/oversized compressed SSF data"},
    {"bytes after the stream",
     [] {
       return bodyWithExpansion(
           static_cast<std::uint32_t>(test::skinImage({{u"skin.ini", kIni}}).size()),
           trailingStream());
     },
     "Invalid/trailing/oversized compressed SSF data"},
    {"raw deflate body", [] { return bodyWithExpansion(4096, test::rawDeflate(zeros())); },
     "Invalid/trailing/oversized compressed SSF data"},
    {"image size",
     [] { return editedImage([](Bytes& i) { test::patchLe32(i, 0, i.size() + 1); }); },
     "SSF container size mismatch"},
    {"table 0", [] { return editedImage([](Bytes& i) { test::patchLe32(i, 4, 0); }); },
     "Invalid SSF table"},
    {"table 6", [] { return editedImage([](Bytes& i) { test::patchLe32(i, 4, 6); }); },
     "Invalid SSF table"},
    {"table 16388", [] { return editedImage([](Bytes& i) { test::patchLe32(i, 4, 16388); }); },
     "Invalid SSF table"},
    {"table past image",
     [] { return editedImage([](Bytes& i) { test::patchLe32(i, 4, i.size() - 4); }); },
     "Invalid SSF table"},
    {"entry inside table", [] { return editedImage([](Bytes& i) { test::patchLe32(i, 8, 10); }); },
     "Overlapping SSF entries"},
    {"descending offsets",
     [] {
       return editedImage(
           [](Bytes& i) {
             const std::uint32_t first = i[8] | i[9] << 8;
             const std::uint32_t second = i[12] | i[13] << 8;
             test::patchLe32(i, 8, second);
             test::patchLe32(i, 12, first);
           },
           {{u"skin.ini", kIni}, {u"b", {1}}});
     },
     "Overlapping SSF entries"},
    {"name length 0", [] { return editedImage([](Bytes& i) { test::patchLe32(i, kEntry, 0); }); },
     "Invalid SSF filename length"},
    {"name length odd", [] { return editedImage([](Bytes& i) { test::patchLe32(i, kEntry, 3); }); },
     "Invalid SSF filename length"},
    {"name length 4098",
     [] { return editedImage([](Bytes& i) { test::patchLe32(i, kEntry, 4098); }); },
     "Invalid SSF filename length"},
    {"name past image",
     [] { return editedImage([](Bytes& i) { test::patchLe32(i, kEntry, 4096); }); },
     "Truncated SSF range"},
    {"data past image",
     [] { return editedImage([](Bytes& i) { test::patchLe32(i, kEntry + 20, 100); }); },
     "Truncated SSF range"},
    {"asset over 64 MiB",
     [] { return editedImage([](Bytes& i) { test::patchLe32(i, kEntry + 20, 0x4000001); }); },
     "SSF asset limit exceeded"},
    {"trailing bytes",
     [] {
       return editedImage([](Bytes& i) {
         i.push_back(0);
         test::patchLe32(i, 0, i.size());
       });
     },
     "Trailing SSF records"},
    {"lone surrogate",
     [] {
       return test::skinContainer({{u"skin.ini", kIni}, {u"\xD800", {}}});
     },
     "Invalid UTF-16 surrogate"},
    {"path escape",
     [] {
       return test::skinContainer({{u"skin.ini", kIni}, {u"../x.png", {}}});
     },
     "Unsafe SSF path component"},
    {"names differing in case",
     [] {
       return test::skinContainer({{u"skin.ini", kIni}, {u"SKIN.ini", {}}});
     },
     "Duplicate SSF filename"},
    {"file and folder",
     [] {
       return test::skinContainer({{u"skin.ini", kIni}, {u"a", {}}, {u"a/b.png", {}}});
     },
     "SSF file/directory collision"},
    {"skin.ini only in a folder",
     [] {
       return test::skinContainer({{u"dir/skin.ini", kIni}});
     },
     "SSF has no root skin.ini"},
};

TEST(SkinContainerTest, RefusesEachFaultWithItsMessage) {
  for (const auto& c : kContainerFaults) {
    EXPECT_EQ(test::archiveError(c.bytes()), c.error) << c.name;
  }
}

TEST(SkinContainerTest, AcceptsAOneUnitName) {
  EXPECT_EQ(test::archiveError(test::skinContainer({{u"skin.ini", kIni}, {u"x", {}}})), "");
}

TEST(SkinContainerTest, EveryTruncationIsRefused) {
  const Bytes whole = test::skinContainer({{u"skin.ini", kIni}, {u"bg.png", Bytes(300, 7)}});
  ASSERT_EQ(test::archiveError(whole), "");
  for (std::size_t length = 0; length < whole.size(); ++length) {
    EXPECT_NE(test::archiveError(Bytes(whole.begin(), whole.begin() + length)), "") << length;
  }
  // A whole ciphertext over a shortened image.
  Bytes image = test::skinImage({{u"skin.ini", kIni}, {u"bg.png", Bytes(300, 7)}});
  for (std::size_t length = 8; length < image.size(); length += 7) {
    Bytes cut(image.begin(), image.begin() + length);
    test::patchLe32(cut, 0, length);
    EXPECT_NE(test::archiveError(test::skinFile(test::skinBody(cut))), "") << length;
  }
}

TEST(SkinContainerTest, BombStopsAtTheDeclaredSize) {
  const Bytes bomb = bodyWithExpansion(1000, test::deflateZeros(std::uint64_t{1} << 28, true));
  const long before = test::peakResidentKiB();
  EXPECT_EQ(test::archiveError(bomb), "Invalid/trailing/oversized compressed SSF data");
  EXPECT_LT(test::peakResidentKiB() - before, 16 * 1024);
}

}  // namespace
}  // namespace tolvane::skin
