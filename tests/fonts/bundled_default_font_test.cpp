// Before the program names the data root's font folder, the default font comes from the bundle.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "catalog/font_names/stored_font_name.h"
#include "fonts/resolution/font_resolution.h"
#include "platform/bundle.h"

namespace tolvane::fonts {
namespace {

namespace fs = std::filesystem;

TEST(BundledDefaultFont, DefaultNamesResolveToTheBundleFont) {
  const fs::path resources = TOLVANE_BUNDLE_RESOURCES;
  // The override takes the bundle's root, which lies two levels above its resource folder.
  platform::SetBundlePathOverride(resources.parent_path().parent_path());
  ::setenv("TOLVANE_TEST_CONFIG", "/nonexistent/config.txt", 1);
  for (const char* name : {"#LXGWWenKaiGBScreen", "#霞鹜文楷 GB 屏幕阅读版"}) {
    std::optional<Font> font = TLFontFromStoredName(name, 20);
    // Stops the test before the empty optional would be dereferenced below.
    ASSERT_TRUE(font) << name;
    EXPECT_EQ(font->descriptor.file, resources / "Fonts" / std::string(catalog::kDefaultFontFile));
    EXPECT_EQ(font->descriptor.family, "LXGW WenKai");
  }
  // With no stored name at all, the same bundled font is the fallback.
  EXPECT_EQ(TLFontForSequence(std::nullopt, 20).descriptor.family, "LXGW WenKai");
  // Clears the override so that tests run later in this process do not resolve against this
  // bundle.
  platform::SetBundlePathOverride({});
}

}  // namespace
}  // namespace tolvane::fonts
