#include "settings_window/model/settings_pages.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tolvane::settings_window {
namespace {

const OptionTitles kTitles = OptionTitlesOfDefinitions();

std::vector<std::string> Keys(std::size_t page, std::string_view search) {
  std::vector<std::string> keys;
  for (const auto& row : MatchingRows(page, search, kTitles))
    keys.push_back(row.key);
  return keys;
}

TEST(SettingsSearch, FindsRowsThroughTitlesSynonymsAndFoldedText) {
  struct Case {
    const char* search;
    std::size_t page;
    std::vector<std::string> keys;
  } cases[] = {
      {"回退字体", 3, {"fontSequence"}},
      {"ＳＨＩＦＴ", 2, {"shiftToggle"}},  // full-width upper case
      {"Shift 切换", 2, {"shiftToggle"}},  // spaces inside the query are ignored
      {"TAB清屏", 2, {"tabClear"}},        // the option's own title
      {"启用字集切换", 2, {"shortcut.charset"}},
      {"毫秒", 3, {"annotationDelayMs", "candidateDelayMs"}},
      {"没有这样的设置", 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.search);
    EXPECT_EQ(Keys(c.page, c.search), c.keys);
  }
  EXPECT_EQ(MatchingRows(3, "   ", kTitles).size(), PageRows(3).size());
}

TEST(SettingsSearch, TheSidebarFollowsTheMatches) {
  // Matches only on page 2 while page 0 is shown: page 2 is shown, with counts.
  const SidebarArrangement keys = ArrangeSidebar("翻页", true, 0, kTitles);
  EXPECT_EQ(keys.section, 2u);
  ASSERT_TRUE(keys.shown);
  EXPECT_EQ(keys.sections[*keys.shown], 2u);
  EXPECT_EQ(SidebarTitle(keys, 2), "按键 (1)");
  EXPECT_EQ(SidebarTitle(keys, 0), "系统 (0)");

  const SidebarArrangement none = ArrangeSidebar("没有这样的设置", true, 3, kTitles);
  EXPECT_FALSE(none.shown);
  EXPECT_EQ(none.section, 3u);

  // Only spaces: everything matches, yet the titles carry counts.
  const SidebarArrangement spaces = ArrangeSidebar("  ", true, 1, kTitles);
  EXPECT_EQ(spaces.section, 1u);
  EXPECT_TRUE(spaces.showCounts);

  // Without a sentence model the sentence page is left out and not searched.
  const SidebarArrangement six = ArrangeSidebar("整句", false, 0, kTitles);
  EXPECT_EQ(six.sections.size(), 6u);
  EXPECT_EQ(std::count(six.sections.begin(), six.sections.end(), kSentencePage), 0);
  EXPECT_EQ(ArrangeSidebar("", true, 0, kTitles).sections.size(), 7u);
  EXPECT_EQ(SidebarTitle(ArrangeSidebar("", true, 0, kTitles), 6), "赞赏支持");
}

TEST(SettingsSearch, RememberedPagesAreFoundByTitle) {
  EXPECT_EQ(PageNamed("候选窗"), 3u);
  EXPECT_EQ(PageNamed("不存在"), std::nullopt);
  EXPECT_EQ(PageOfRow("pageSize"), 3u);
}

}  // namespace
}  // namespace tolvane::settings_window
