/*
 * Builds a private fontconfig configuration from a resolved font and checks its files, family list
 * and variation text. The font comes from a sequence of imported faces, with the system font added
 * last. The files are compared as a set, while the order of the cascade is checked through the
 * family string.
 */
#include "fonts/resolution/private_font_config.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <set>

#include "catalog/font_names/stored_font_name.h"
#include "font_fixture.h"
#include "fonts/resolution/font_resolution.h"

namespace tolvane::fonts {
namespace {

// Reads the application fonts alone, leaving out the system set. The set pointer may be null when
// there are none, and the file strings belong to the patterns, so they are copied.
std::set<std::string> FilesIn(FcConfig* config) {
  std::set<std::string> files;
  FcFontSet* set = FcConfigGetFonts(config, FcSetApplication);
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
      files.insert(reinterpret_cast<const char*>(file));
  }
  return files;
}

TEST(PrivateFontConfig, HoldsOnlyTheCascadeInOrder) {
  test::FontFolders folders;
  const std::string inter = folders.imported(test::kInterVariable, test::kUuidA, "Inter.ttf");
  const std::string hei = folders.imported(test::kMicroHeiCollection, test::kUuidB, "m.ttc");
  const std::string weighted = *catalog::TLFontWithVariations(inter, {{"2003265652", 650}});
  // Two faces of m.ttc are used, so the family list has two entries for it while the file set has
  // one.
  Font font = TLFontForSequence(std::vector<std::string>{weighted, hei + "/1", hei}, 20);

  PrivateFontConfig config(font);
  ASSERT_NE(config.get(), nullptr);
  const std::string system = TLSystemFont(20).descriptor.file.string();
  EXPECT_EQ(FilesIn(config.get()),
            (std::set<std::string>{folders.fonts() / test::kUuidA / "Inter.ttf",
                                   folders.fonts() / test::kUuidB / "m.ttc", system}));
  const std::string systemFamily = TLSystemFont(20).descriptor.family;
  std::string families = "Inter,WenQuanYi Micro Hei Mono,WenQuanYi Micro Hei";
  if (systemFamily != "WenQuanYi Micro Hei")
    families += "," + systemFamily;  // a family already listed is not repeated
  EXPECT_EQ(config.families(), families);
  EXPECT_EQ(config.variations(), "wght=650");
}

}  // namespace
}  // namespace tolvane::fonts
