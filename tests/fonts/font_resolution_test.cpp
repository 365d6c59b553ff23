/*
 * Resolves stored font names to real faces and checks which file, face, size and variation values
 * come out. The names take several forms: "#" for loose or default fonts, "@font/" for imported
 * files, a variation wrapper around another name, and plain system names. Tests put files in a
 * temporary font folder first and then resolve, because results are cached until ClearFontCaches
 * runs. Sequences join the resolved fonts into one primary face with a cascade, and some tests
 * draw text to see which face is really used.
 */
#include "fonts/resolution/font_resolution.h"

#include <gtest/gtest.h>

#include "catalog/font_names/stored_font_name.h"
#include "font_fixture.h"

namespace tolvane::fonts {
namespace {

namespace fs = std::filesystem;
using test::FontFolders;

// The four letters are packed big-endian into one number: 0x77 'w', 0x67 'g', 0x68 'h', 0x74 't'
// make 0x77676874, which is 2003265652.
constexpr std::uint32_t kWeight = 2003265652;  // "wght"

// Wraps a stored name with a weight value. The axis key is the tag number written in decimal, the
// form in which stored names carry it.
std::string Weighted(const std::string& base, double weight) {
  return catalog::TLFontWithVariations(base, {{std::to_string(kWeight), weight}}).value();
}

TEST(FontResolution, DefaultFontAnswersToItsStoredNames) {
  FontFolders folders;
  // With no default font file in the folder its stored name gives nothing, and a missing sequence
  // falls back to the system font.
  EXPECT_FALSE(TLFontFromStoredName("#LXGWWenKaiGBScreen", 20));
  Font fallback = TLFontForSequence(std::nullopt, 20);
  EXPECT_EQ(fallback.descriptor, TLSystemFont(20).descriptor);

  const fs::path file = folders.put(test::kWenKai, std::string(catalog::kDefaultFontFile));
  // The lookups above ran before the file existed, so anything cached from them has to go before
  // the new file can be found.
  ClearFontCaches();
  for (const char* name : {"#LXGWWenKaiGBScreen", "#霞鹜文楷 GB 屏幕阅读版"}) {
    std::optional<Font> font = TLFontFromStoredName(name, 20);
    ASSERT_TRUE(font) << name;
    EXPECT_EQ(font->descriptor.file, file) << name;
    EXPECT_EQ(font->size, 20);
  }
  Font sequence = TLFontForSequence(std::nullopt, 24);
  EXPECT_EQ(sequence.descriptor.file, file);
  EXPECT_EQ(sequence.size, 24);
  ASSERT_FALSE(sequence.cascade.empty());
  // The system font closes the cascade even when the default font resolves, so characters the
  // default font lacks still have a face to try.
  EXPECT_EQ(sequence.cascade.back(), TLSystemFont(24).descriptor);
}

TEST(FontResolution, LooseFontsByEveryNameFirstPathWins) {
  FontFolders folders;
  // Both files carry the family "DejaVu Sans"; "a-" sorts first and keeps it.
  const fs::path bold = folders.put(test::kDejaVuSansBold, "a-bold.ttf");
  const fs::path regular = folders.put(test::kDejaVuSans, "b-regular.ttf");
  // A dot sorts before "a", so if hidden files counted, this one would take "#DejaVu Sans" away
  // from a-bold.ttf and the first case would fail.
  folders.put(test::kDejaVuSans, ".hidden.ttf");
  fs::create_symlink(test::kDejaVuSans, folders.fonts() / "link.ttf");
  struct Case {
    std::string name;
    std::optional<fs::path> file;
  } cases[] = {
      {"#DejaVu Sans", bold},   {"#DejaVuSans-Bold", bold},        {"#DejaVu Sans Bold", bold},
      {"#DejaVuSans", regular}, {"#Missing Family", std::nullopt},
  };
  // The two files give four distinct names: the shared family, the bold full name and the two
  // PostScript names. That is the map size expected after the loop.
  for (const Case& c : cases) {
    std::optional<Font> font = TLFontFromStoredName(c.name, 12);
    EXPECT_EQ(font ? std::optional(font->descriptor.file) : std::nullopt, c.file) << c.name;
  }
  // The regular face's family and full name ("DejaVu Sans") were claimed by the bold file.
  EXPECT_EQ(LooseFonts().size(), 4u);
}

TEST(FontResolution, ImportedNamesReachFacesInsideTheFolderOnly) {
  FontFolders folders;
  const std::string collection = folders.imported(test::kMicroHeiCollection, test::kUuidA, "m.ttc");
  fs::create_directories(folders.root() / "outside");
  fs::copy_file(test::kDejaVuSans, folders.root() / "outside/x.ttf");
  // The link has a valid UUID name and leads to a real font, so the name below can only be refused
  // because the file lies outside the font folder.
  fs::create_directory_symlink(folders.root() / "outside", folders.fonts() / test::kUuidB);
  struct Case {
    std::string name;
    std::string postscript;  // empty: no font
  } cases[] = {
      {collection, "WenQuanYiMicroHei"},
      {collection + "/0", "WenQuanYiMicroHei"},
      {collection + "/1", "WenQuanYiMicroHeiMono"},
      {collection + "/2", ""},
      {"@font/" + test::kUuidB + "/x.ttf", ""},
      {"@font/" + test::kUuidA + "/absent.ttf", ""},
  };
  // A collection name without an index means face 0. The file has faces 0 and 1, so /2 is out of
  // range and gives no font.
  for (const Case& c : cases) {
    std::optional<Font> font = TLFontFromStoredName(c.name, 16);
    EXPECT_EQ(font ? font->descriptor.postscriptName : "", c.postscript) << c.name;
  }
  EXPECT_FALSE(FontURL("@font/" + test::kUuidB + "/x.ttf"));
}

// A plain name must match a family or PostScript name exactly; an unknown or empty name gives no
// font instead of a similar one.
TEST(FontResolution, SystemFontsNeedAnExactName) {
  FontFolders folders;
  std::optional<Font> dejavu = TLFontFromStoredName("DejaVu Sans", 12);
  ASSERT_TRUE(dejavu);
  EXPECT_EQ(dejavu->descriptor.family, "DejaVu Sans");
  EXPECT_TRUE(TLFontFromStoredName("DejaVuSans-Bold", 12));
  EXPECT_FALSE(TLFontFromStoredName("Tolvane No Such Font", 12));
  EXPECT_FALSE(TLFontFromStoredName("", 12));
}

TEST(FontResolution, VariationAxesChangeTheDrawnGlyphsAndClamp) {
  FontFolders folders;
  const std::string inter = folders.imported(test::kInterVariable, test::kUuidA, "Inter.ttf");
  // The axes are read through a name that already carries a weight, so the wrapper must not hide
  // the axes of the base font.
  std::vector<FontAxis> axes = TLFontVariationAxes(Weighted(inter, 500));
  ASSERT_EQ(axes.size(), 1u);
  EXPECT_EQ(FontAxisTag(axes[0].identifier), "wght");
  EXPECT_EQ(axes[0].minimum, 100);
  EXPECT_EQ(axes[0].maximum, 900);

  std::optional<Font> thin = TLFontFromStoredName(Weighted(inter, 100), 40);
  std::optional<Font> black = TLFontFromStoredName(Weighted(inter, 900), 40);
  std::optional<Font> beyond = TLFontFromStoredName(Weighted(inter, 5000), 40);
  ASSERT_TRUE(thin && black && beyond);
  // 5000 lies above the axis maximum and is stored as 900. The drawing of this font must therefore
  // have the same ink as the one asked for at 900.
  EXPECT_EQ(beyond->descriptor.variations.at(kWeight), 900);
  const std::u32string text = U"Hamburgefonstiv";
  test::DrawnText thinText = test::Draw(*thin, text);
  test::DrawnText blackText = test::Draw(*black, text);
  EXPECT_GT(blackText.ink, thinText.ink * 2);
  EXPECT_GT(blackText.advance, thinText.advance);
  EXPECT_EQ(test::Draw(*beyond, text).ink, blackText.ink);

  // An axis the font lacks is ignored: the base font draws.
  std::optional<Font> unknown =
      TLFontFromStoredName(*catalog::TLFontWithVariations(inter, {{"1", 3}}), 40);
  ASSERT_TRUE(unknown);
  EXPECT_TRUE(unknown->descriptor.variations.empty());
  // A variation cannot rescue a missing base font: the whole name fails.
  EXPECT_FALSE(TLFontFromStoredName(Weighted("#Missing", 700), 40));
}

TEST(FontResolution, SequenceDrawsInFallbackOrder) {
  FontFolders folders;
  folders.put(test::kDejaVuSans, "dejavu.ttf");
  const std::string hei = folders.imported(test::kMicroHeiCollection, test::kUuidA, "m.ttc") + "/1";
  // "#Missing" drops out, the first "#DejaVuSans" becomes the primary face and its repeat is
  // skipped. The cascade is then the second collection face followed by the system font, two
  // entries.
  const std::vector<std::string> sequence = {"#Missing", "#DejaVuSans", "#DejaVuSans", hei};
  Font font = TLFontForSequence(sequence, 32);
  EXPECT_EQ(font.descriptor.postscriptName, "DejaVuSans");
  ASSERT_EQ(font.cascade.size(), 2u);  // the repeat skipped, the system font last
  EXPECT_EQ(font.cascade[0].postscriptName, "WenQuanYiMicroHeiMono");
  // The primary face has "A" but not "中", so the second character must come from the first cascade
  // entry.
  test::DrawnText drawn = test::Draw(font, U"A中");
  ASSERT_EQ(drawn.faces.size(), 2u);
  EXPECT_EQ(drawn.faces[0].postscriptName, "DejaVuSans");
  EXPECT_EQ(drawn.faces[1].postscriptName, "WenQuanYiMicroHeiMono");

  // Swapping the order swaps who draws the Latin letter.
  Font swapped = TLFontForSequence(std::vector<std::string>{hei, "#DejaVuSans"}, 32);
  EXPECT_EQ(test::Draw(swapped, U"A").faces.at(0).postscriptName, "WenQuanYiMicroHeiMono");

  // When no name resolves, the system font itself is the primary face, and it is not added to the
  // cascade a second time.
  Font none = TLFontForSequence(std::vector<std::string>{"#Missing", "Tolvane No Such"}, 32);
  EXPECT_EQ(none.descriptor, TLSystemFont(32).descriptor);
  EXPECT_TRUE(none.cascade.empty());
}

TEST(FontResolution, CachedDecodingLastsUntilTheLibraryChanges) {
  FontFolders folders;
  const std::string name = folders.imported(test::kDejaVuSans, test::kUuidA, "f.ttf");
  ASSERT_EQ(TLFontFromStoredName(name, 12)->descriptor.family, "DejaVu Sans");
  // The file is replaced under the same name without telling the caches, so the next lookup must
  // still return the old face.
  folders.put(test::kMicroHeiCollection, fs::path(test::kUuidA) / "f.ttf");
  EXPECT_EQ(TLFontFromStoredName(name, 12)->descriptor.family, "DejaVu Sans");
  ClearFontCaches();
  EXPECT_FALSE(TLFontFromStoredName(name, 12));  // a collection under a ttf name does not decode
  fs::remove(folders.fonts() / test::kUuidA / "f.ttf");
  EXPECT_FALSE(TLFontFromStoredName(name, 12));
}

// Imported names show the family, a face number counted from 1 (index 1 reads "字面 2") and the
// first eight characters of the UUID. If the file cannot be read, its file name takes the place of
// the family. The default font gets its display name although it is not in the folder here, and
// names with nothing better to show come back unchanged.
TEST(FontResolution, DisplayNames) {
  FontFolders folders;
  const std::string hei = folders.imported(test::kMicroHeiCollection, test::kUuidA, "m.ttc");
  const std::string broken = "@font/" + test::kUuidB + "/gone.ttf";
  struct Case {
    std::string name;
    std::string shown;
  } cases[] = {
      {"#LXGWWenKaiGBScreen", "霞鹜文楷 GB 屏幕阅读版"},
      {hei + "/1", "我的 · WenQuanYi Micro Hei Mono · 字面 2 · 6F9619FF"},
      {hei, "我的 · WenQuanYi Micro Hei · 6F9619FF"},
      {broken, "我的 · gone.ttf · 0E984725"},
      {Weighted("#LXGWWenKaiGBScreen", 700), "霞鹜文楷 GB 屏幕阅读版 · 自定义轴"},
      {"@variation:{}", "无效字体轴"},
      {"#Loose", "#Loose"},
      {"@font/bad/x.ttf", "@font/bad/x.ttf"},
      {"Noto Sans", "Noto Sans"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TLFontDisplayName(c.name), c.shown) << c.name;
}

}  // namespace
}  // namespace tolvane::fonts
