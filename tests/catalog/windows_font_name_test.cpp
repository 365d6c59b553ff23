#include "catalog/settings/windows_font_name.h"

#include <gtest/gtest.h>

#include <map>

namespace tolvane::catalog {
namespace {

// A font library of two imported faces that share the family "Wen", one of them also known as
// "Kai Bold", and one system font.
class WindowsFontNameTest : public ::testing::Test {
 protected:
  WindowsFontLookup lookup() const {
    WindowsFontLookup fonts;
    fonts.resolvedName = [](std::string_view stored) {
      std::string name(stored.substr(stored.starts_with("#") ? 1 : 0));
      return name == "霞鹜文楷 GB 屏幕阅读版" ? std::string("LXGWWenKaiGBScreen") : name;
    };
    fonts.storedFont = [this](std::string_view stored) -> std::optional<WindowsFontFaceNames> {
      auto found = faces_.find(std::string(stored));
      if (found == faces_.end())
        return std::nullopt;
      return found->second;
    };
    fonts.importedNames = [] {
      return std::vector<std::string>{"@font/a/wen.ttf", "@font/b/wen-bold.ttf"};
    };
    fonts.systemFont = [](std::string_view name) -> std::optional<WindowsFontFaceNames> {
      if (name == "Noto Sans CJK SC" || name == "noto sans cjk sc")
        return WindowsFontFaceNames{"NotoSansCJKsc-Regular", "Noto Sans CJK SC", "Noto Sans"};
      if (name == "Fallback")
        return WindowsFontFaceNames{"DejaVuSans", "DejaVu Sans", "DejaVu Sans"};
      return std::nullopt;
    };
    return fonts;
  }

  std::map<std::string, WindowsFontFaceNames> faces_ = {
      {"#LXGWWenKaiGBScreen", {"LXGWWenKaiGBScreen", "LXGW WenKai GB Screen", "霞鹜文楷"}},
      {"@font/a/wen.ttf", {"Wen-Regular", "Wen", "Wen Regular"}},
      {"@font/b/wen-bold.ttf", {"Wen-Bold", "Wen", "Kai Bold"}},
  };
};

TEST_F(WindowsFontNameTest, NamesResolveToStoredNames) {
  struct Case {
    const char* name;
    std::optional<std::string> stored;
  };
  const Case cases[] = {
      {"#LXGWWenKaiGBScreen", "#LXGWWenKaiGBScreen"},
      {"#霞鹜文楷 GB 屏幕阅读版", "#LXGWWenKaiGBScreen"},
      {"#kai bold", "@font/b/wen-bold.ttf"},  // display name, without regard to case
      {"#WEN-REGULAR", "@font/a/wen.ttf"},    // PostScript name
      {"#Wen", std::nullopt},                 // the family of two faces is ambiguous
      {"#Missing", std::nullopt},
      {"noto sans cjk sc", "NotoSansCJKsc-Regular"},
      {"Fallback", std::nullopt},  // the system gave another font than the one asked for
      {"@font/a/wen.ttf", std::nullopt},
      {"C:/Windows/Fonts/simsun.ttc", std::nullopt},
      {"simsun\\x", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TLResolveWindowsFontName(c.name, lookup()), c.stored) << c.name;
}

TEST_F(WindowsFontNameTest, TheDefaultFontCountsOnlyWhenItLoads) {
  faces_.erase("#LXGWWenKaiGBScreen");
  EXPECT_EQ(TLResolveWindowsFontName("#LXGWWenKaiGBScreen", lookup()), std::nullopt);
  EXPECT_EQ(TLResolveWindowsFontName("#Wen-Bold", WindowsFontLookup{}), std::nullopt);
}

}  // namespace
}  // namespace tolvane::catalog
