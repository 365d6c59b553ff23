/*
 * Checks the skin submenu at two levels: the item tree made straight from a list of skin paths,
 * and the whole product menu built from the catalogue of the MenuTest fixture. The fixture tests
 * write the state into `catalog_` first and build the menu afterwards, a new one for each state.
 * Layout presets are checked in both directions, from settings to number and from number to
 * settings.
 */
#include <gmock/gmock.h>

#include "frontend/menus/candidate_layout_number.h"
#include "frontend/menus/product_menu.h"
#include "frontend/menus/skin_menu_preview.h"
#include "menu_fixture.h"

namespace tolvane::frontend::testing {
namespace {

using ::testing::ElementsAre;

// An outline of skin entries: "title" for a skin, "title/[...]" for a folder.
std::string Outline(const std::vector<MenuItem>& items) {
  // A folder's items go through the same function, so depth shows as nested brackets: a skin `a`
  // beside a folder `d` holding `b` and `c` gives `a d/[b c]`.
  std::string outline;
  for (const MenuItem& item : items) {
    if (!outline.empty())
      outline += " ";
    outline += item.title;
    if (item.submenu)
      outline += "/[" + Outline(item.submenu->items) + "]";
  }
  return outline;
}

TEST(SkinMenu, GroupsBuiltinThenUserSkinsByFolder) {
  // The input mixes both groups and three spellings of the extension. Titles lose the extension
  // and the `@user/` prefix, so 季节 stands twice: once for the built-in folder, once for the
  // user's.
  const std::vector<MenuItem> items =
      TLBuildSkinMenu({"@user/U1/mine.ssf", "夏.ssf", "季节/春.SSF", "@user/top.ssf",
                       "季节/深/冬.Ssf", "季节/秋.ssf", "@user/季节/夏.ssf"},
                      "季节/秋.ssf", MenuAction::kChooseSkin);
  EXPECT_EQ(Outline(items), "夏 季节/[春 深/[冬] 秋] U1/[mine] top 季节/[夏]");
  // The built-in 季节 holds 春, 深 and 秋 in that order, so index 2 is the path passed as the current
  // skin.
  const MenuItem& autumn = items[1].submenu->items[2];
  EXPECT_EQ(*RepresentedText(autumn), "季节/秋.ssf");
  EXPECT_EQ(autumn.toolTip, "季节/秋.ssf");
  EXPECT_TRUE(autumn.on);
  EXPECT_EQ(autumn.action, MenuAction::kChooseSkin);
  EXPECT_FALSE(items[0].on);
  // The title hides the `@user/` prefix, but the represented value keeps it; without it the two 夏
  // skins would be harder to tell apart.
  EXPECT_EQ(*RepresentedText(items[2].submenu->items[0]), "@user/U1/mine.ssf");
}

TEST(SkinMenu, LeavesOutNamesThatAreNotPlainSkinPaths) {
  // Each name is passed alone, so an empty result means that this one was dropped, and that no
  // empty folder stayed behind, as `a` could for `a/.b.ssf`. A leading dot counts in any part of
  // the path, and an absolute path is refused behind `@user/` too.
  for (const std::string name :
       {"", "@user/", "/abs/a.ssf", "@user//abs.ssf", ".hidden/a.ssf", "a/.b.ssf", "@user/.x/a.ssf",
        "a.zip", "a.ssf.bak", "ssf", "dir/"}) {
    EXPECT_TRUE(TLBuildSkinMenu({name}, "", MenuAction::kChooseSkin).empty()) << name;
  }
}

class SkinSubmenuTest : public MenuTest {};

TEST_F(SkinSubmenuTest, ListsThemesSkinsCommandsAndLayouts) {
  catalog_->skins = {"a.ssf"};
  const MenuPointer menu = productMenuForSystem(controller_, true);
  const Menu& skins = Submenu(*menu, "皮肤");
  EXPECT_THAT(Titles(skins), ElementsAre("内置主题", "-", "a", "-", "打开皮肤目录", "刷新皮肤列表",
                                         "获取更多皮肤...", "-", "候选布局"));
  // Without skins their section goes together with its separator, so two separators never meet.
  catalog_->skins = {};
  const MenuPointer bare = productMenuForSystem(controller_, true);
  EXPECT_THAT(Titles(Submenu(*bare, "皮肤")),
              ElementsAre("内置主题", "-", "打开皮肤目录", "刷新皮肤列表", "获取更多皮肤...", "-",
                          "候选布局"));
}

TEST_F(SkinSubmenuTest, ThemeIsOnOnlyWithoutASkin) {
  // The theme option stays at 星夜 in both rounds; a chosen skin alone takes the mark away, and it
  // does not move to 默认.
  catalog_->options = {{"builtinTheme", "星夜"}};
  for (const std::string skin : {"", "a.ssf"}) {
    catalog_->skin = skin;
    const MenuPointer menu = productMenuForSystem(controller_, true);
    const Menu& themes = Submenu(Submenu(*menu, "皮肤"), "内置主题");
    EXPECT_THAT(Titles(themes), ElementsAre("默认", "通透", "星夜"));
    EXPECT_EQ(themes.items[2].on, skin.empty());
    EXPECT_FALSE(themes.items[0].on);
  }
}

TEST_F(SkinSubmenuTest, PreviewsAttachToSkinAndThemeMenusButNotLayouts) {
  catalog_->skins = {"dir/a.ssf"};
  const MenuPointer menu = productMenuForSystem(controller_, true);
  const Menu& skins = Submenu(*menu, "皮肤");
  // The cast gives null for a missing delegate and for one of another type alike, so the layouts
  // menu below is compared with nullptr directly.
  auto preview = [](const Menu& m) { return dynamic_cast<TLSkinMenuPreview*>(m.delegate.get()); };
  ASSERT_TRUE(preview(skins));
  EXPECT_FALSE(preview(skins)->builtin());
  ASSERT_TRUE(preview(Submenu(skins, "内置主题")));
  EXPECT_TRUE(preview(Submenu(skins, "内置主题"))->builtin());
  ASSERT_TRUE(preview(Submenu(skins, "dir")));
  EXPECT_FALSE(preview(Submenu(skins, "dir"))->builtin());
  EXPECT_EQ(Submenu(skins, "候选布局").delegate, nullptr);
}

TEST_F(SkinSubmenuTest, LayoutPresetMatchingTheSettingsIsOn) {
  // The options cover more than plain booleans: the number 1 counts as true and an absent
  // `showCode` as false. Hidden candidates without a shown code match no preset, hence 0.
  struct Case {
    bool vertical;
    catalog::InputOptions options;
    unsigned on;  // 0: none
  } cases[] = {
      {false, {{"showCode", true}}, 1},
      {true, {{"showCode", 1}}, 2},
      {false, catalog::InputOptions::object(), 3},
      {true, {{"showCode", false}, {"hideCandidates", false}}, 4},
      {true, {{"showCode", true}, {"hideCandidates", true}}, 5},
      {false, {{"hideCandidates", true}}, 0},
  };
  for (const Case& c : cases) {
    catalog_->isVertical = c.vertical;
    catalog_->options = c.options;
    EXPECT_EQ(TLCandidateLayoutNumber(c.vertical, c.options), c.on) << c.options.dump();
    const MenuPointer menu = productMenuForSystem(controller_, true);
    const Menu& layouts = Submenu(Submenu(*menu, "皮肤"), "候选布局");
    EXPECT_THAT(Titles(layouts),
                ElementsAre("横排带编码", "竖排带编码", "横排无编码", "竖排无编码", "仅编码"));
    for (long preset = 1; preset <= 5; ++preset) {
      // Presets count from 1 and items from 0, so preset 5 is items[4]. When `c.on` is 0 no preset
      // equals it, and every item has to be off.
      const MenuItem& item = layouts.items[preset - 1];
      EXPECT_EQ(std::get<long>(item.represented), preset);
      EXPECT_EQ(item.on, static_cast<unsigned>(preset) == c.on) << preset << c.options.dump();
    }
  }
}

TEST(CandidateLayout, PresetSettingsRoundTripToTheirNumber) {
  for (long preset = 1; preset <= 5; ++preset) {
    const catalog::SettingsDocument settings = TLCandidateLayoutSettings(preset);
    // The document holds the orientation beside the options, so it serves as both arguments.
    EXPECT_EQ(TLCandidateLayoutNumber(settings["vertical"].get<bool>(), settings), preset);
  }
  // 0 and 6 are the neighbours of the valid range 1 to 5; both give a null document.
  EXPECT_TRUE(TLCandidateLayoutSettings(0).is_null());
  EXPECT_TRUE(TLCandidateLayoutSettings(6).is_null());
  // Stepping wraps from 5 to 1, and 0, the number for no matching preset, starts at 1.
  EXPECT_THAT((std::vector<long>{TLNextCandidateLayout(0), TLNextCandidateLayout(1),
                                 TLNextCandidateLayout(4), TLNextCandidateLayout(5)}),
              ElementsAre(1, 2, 5, 1));
}

}  // namespace
}  // namespace tolvane::frontend::testing
