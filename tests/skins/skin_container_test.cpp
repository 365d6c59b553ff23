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

TEST(SkinContainerTest, RefusesEachFaultWithItsMessage) {
  Bytes exact(0x4000000, 0);
  std::copy_n("Skin\3\0\0\0", 8, exact.begin());
  Bytes version2 = test::skinContainer({{u"skin.ini", kIni}});
  version2[4] = 2;
  const Bytes zeros(4096, 0);
  Bytes trailingStream = test::zlibStream(test::skinImage({{u"skin.ini", kIni}}));
  trailingStream.push_back(0);
  const std::size_t entry = 12;  // first entry of a one-slot table
  const struct {
    const char* name;
    Bytes bytes;
    const char* error;
  } cases[] = {
      {"three bytes", Bytes(3, 'S'), "SSF input size limit"},
      {"over 64 MiB", Bytes(0x4000001, 0), "SSF input size limit"},
      {"exactly 64 MiB is read", exact, "Invalid SSF ciphertext size"},
      {"signature", test::bytesOf("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), "Unsupported SSF signature"},
      {"version", version2, "Unsupported Skin version"},
      {"short", test::bytesOf(std::string("Skin\3\0\0\0", 8) + "0123456789"),
       "Unsupported Skin version"},
      {"ciphertext size", test::bytesOf(std::string("Skin\3\0\0\0", 8) + std::string(17, 'x')),
       "Invalid SSF ciphertext size"},
      {"padding 0", block({0}), "Invalid SSF padding"},
      {"padding 17", block({17}), "Invalid SSF padding"},
      {"padding bytes differ", block({2, 3, 3}), "Invalid SSF padding"},
      {"all padding", test::skinFile({}), "Truncated SSF integer"},
      {"body of 3 bytes", test::skinFile({8, 0, 0}), "Truncated SSF integer"},
      {"expansion 7", bodyWithExpansion(7, test::zlibStream(Bytes(7))),
       "SSF expansion limit exceeded"},
      {"expansion over 128 MiB", bodyWithExpansion(0x8000001, test::zlibStream(Bytes(8))),
       "SSF expansion limit exceeded"},
      {"stream shorter than E", bodyWithExpansion(5000, test::zlibStream(zeros)),
       "Invalid/trailing/oversized compressed SSF data"},
      {"stream longer than E", bodyWithExpansion(4000, test::zlibStream(zeros)),
       "Invalid/trailing/oversized compressed SSF data"},
      {"bytes after the stream",
       bodyWithExpansion(static_cast<std::uint32_t>(test::skinImage({{u"skin.ini", kIni}}).size()),
                         trailingStream),
       "Invalid/trailing/oversized compressed SSF data"},
      {"raw deflate body", bodyWithExpansion(4096, test::rawDeflate(zeros)),
       "Invalid/trailing/oversized compressed SSF data"},
      {"image size", editedImage([](Bytes& i) { test::patchLe32(i, 0, i.size() + 1); }),
       "SSF container size mismatch"},
      {"table 0", editedImage([](Bytes& i) { test::patchLe32(i, 4, 0); }), "Invalid SSF table"},
      {"table 6", editedImage([](Bytes& i) { test::patchLe32(i, 4, 6); }), "Invalid SSF table"},
      {"table 16388", editedImage([](Bytes& i) { test::patchLe32(i, 4, 16388); }),
       "Invalid SSF table"},
      {"table past image", editedImage([](Bytes& i) { test::patchLe32(i, 4, i.size() - 4); }),
       "Invalid SSF table"},
      {"entry inside table", editedImage([](Bytes& i) { test::patchLe32(i, 8, 10); }),
       "Overlapping SSF entries"},
      {"descending offsets",
       editedImage(
           [](Bytes& i) {
             const std::uint32_t first = i[8] | i[9] << 8;
             const std::uint32_t second = i[12] | i[13] << 8;
             test::patchLe32(i, 8, second);
             test::patchLe32(i, 12, first);
           },
           {{u"skin.ini", kIni}, {u"b", {1}}}),
       "Overlapping SSF entries"},
      {"name length 0", editedImage([&](Bytes& i) { test::patchLe32(i, entry, 0); }),
       "Invalid SSF filename length"},
      {"name length odd", editedImage([&](Bytes& i) { test::patchLe32(i, entry, 3); }),
       "Invalid SSF filename length"},
      {"name length 4098", editedImage([&](Bytes& i) { test::patchLe32(i, entry, 4098); }),
       "Invalid SSF filename length"},
      {"name past image", editedImage([&](Bytes& i) { test::patchLe32(i, entry, 4096); }),
       "Truncated SSF range"},
      {"data past image", editedImage([&](Bytes& i) { test::patchLe32(i, entry + 20, 100); }),
       "Truncated SSF range"},
      {"asset over 64 MiB",
       editedImage([&](Bytes& i) { test::patchLe32(i, entry + 20, 0x4000001); }),
       "SSF asset limit exceeded"},
      {"trailing bytes", editedImage([](Bytes& i) {
         i.push_back(0);
         test::patchLe32(i, 0, i.size());
       }),
       "Trailing SSF records"},
      {"lone surrogate", test::skinContainer({{u"skin.ini", kIni}, {u"\xD800", {}}}),
       "Invalid UTF-16 surrogate"},
      {"path escape", test::skinContainer({{u"skin.ini", kIni}, {u"../x.png", {}}}),
       "Unsafe SSF path component"},
      {"names differing in case", test::skinContainer({{u"skin.ini", kIni}, {u"SKIN.ini", {}}}),
       "Duplicate SSF filename"},
      {"file and folder", test::skinContainer({{u"skin.ini", kIni}, {u"a", {}}, {u"a/b.png", {}}}),
       "SSF file/directory collision"},
      {"skin.ini only in a folder", test::skinContainer({{u"dir/skin.ini", kIni}}),
       "SSF has no root skin.ini"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(test::archiveError(c.bytes), c.error) << c.name;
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
