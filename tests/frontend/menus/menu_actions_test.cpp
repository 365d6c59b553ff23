#include "frontend/menus/menu_actions.h"

#include <gmock/gmock.h>

#include "frontend/menus/candidate_layout_number.h"
#include "frontend/menus/product_menu.h"
#include "menu_fixture.h"

namespace tolvane::frontend::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

class MenuActionsTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    catalog_->add("桐码单字");
    catalog_->add("Rime · 拼音", {.rime = true});
    catalog_->selected = "桐码单字";
    controller_.scheme = "桐码单字";
  }

  // Performs the item of the current product menu with that key.
  void Choose(const std::string& key) {
    const MenuPointer menu = candidateMenuWithSnapshot(controller_, png_);
    const MenuItem* item = FindItemByKey(*menu, key);
    ASSERT_TRUE(item) << key;
    TLPerformMenuItem(*item);
  }

  static MenuItem Item(MenuAction action, RepresentedObject represented) {
    MenuItem item = ActionItem("t", action, "k");
    item.represented = std::move(represented);
    return item;
  }

  PngData png_ = std::make_shared<const std::vector<std::uint8_t>>(3, 7);
};

TEST_F(MenuActionsTest, LayoutPresetCommitsAndRefreshesOrAlerts) {
  Choose("layout/4");
  ASSERT_EQ(catalog_->commits.size(), 1u);
  EXPECT_EQ(catalog_->commits[0],
            (catalog::SettingsDocument{
                {"vertical", true}, {"showCode", false}, {"hideCandidates", false}}));
  EXPECT_EQ(controller_.refreshes, 1);

  catalog_->commitSucceeds = false;
  for (const std::string error : {"磁盘已满", ""}) {
    catalog_->commitError = error;
    Choose("layout/1");
  }
  EXPECT_THAT(log_.alerts, ElementsAre(Pair("候选布局未保存", "磁盘已满"),
                                       Pair("候选布局未保存", "请稍后重试。")));
  TLPerformMenuAction(controller_, Item(MenuAction::kChooseLayoutPreset, 6L));
  EXPECT_EQ(log_.alerts.size(), 2u);
  EXPECT_EQ(controller_.refreshes, 1);
}

TEST_F(MenuActionsTest, SkinAndThemeChoicesAreCheckedAgainstTheirLists) {
  catalog_->skins = {"a.ssf"};
  Choose("skin/a.ssf");
  Choose("theme/星夜");
  TLPerformMenuAction(controller_, Item(MenuAction::kChooseSkin, std::string("b.ssf")));
  TLPerformMenuAction(controller_, Item(MenuAction::kChooseBuiltinTheme, std::string("无")));
  TLPerformMenuAction(controller_, Item(MenuAction::kChooseSkin, {}));
  EXPECT_THAT(catalog_->commits,
              ElementsAre(catalog::SettingsDocument{{"skin", "a.ssf"}},
                          catalog::SettingsDocument{{"skin", ""}, {"builtinTheme", "星夜"}},
                          catalog::SettingsDocument{{"skin", ""}}));
  EXPECT_EQ(controller_.refreshes, 3);

  catalog_->commitSucceeds = false;
  Choose("skin/a.ssf");
  Choose("theme/默认");
  EXPECT_THAT(log_.alerts, ElementsAre(Pair("主题未保存", "请稍后重试。")));
}

TEST_F(MenuActionsTest, CharacterSetAppliesOnlyToTheSchemaItWasBuiltFor) {
  controller_.session.sentence = true;
  Choose("charset/全字集");
  TLPerformMenuAction(controller_,
                      Item(MenuAction::kChooseContextCharacterSet, std::string("别的方案")));
  EXPECT_THAT(catalog_->commits,
              ElementsAre(catalog::SettingsDocument{{"sentenceCharacterSet", "全字集"}}));
  catalog_->commitSucceeds = false;
  Choose("charset/常用字集");
  EXPECT_EQ(log_.beeps, 1);
}

TEST_F(MenuActionsTest, ReloadRetriesTheSelectedNativeSchemaOrRedeploysRime) {
  Choose("reload-table");
  EXPECT_THAT(catalog_->retries, ElementsAre("桐码单字"));
  EXPECT_EQ(controller_.refreshes, 1);
  catalog_->retrySucceeds = false;
  Choose("reload-table");
  EXPECT_EQ(log_.beeps, 1);

  catalog_->selected = "Rime · 拼音";
  Choose("reload-table");  // the schema is no longer the selected one
  EXPECT_EQ(log_.beeps, 2);
  EXPECT_EQ(catalog_->retries.size(), 2u);

  controller_.scheme = "Rime · 拼音";
  catalog_->redeploySucceeds = false;
  Choose("reload-table");
  EXPECT_EQ(catalog_->redeploys, 1);
  EXPECT_THAT(log_.alerts.back(), Pair("暂时无法重新部署 Rime", "Rime 已就绪"));
  EXPECT_EQ(controller_.refreshes, 3);
}

TEST_F(MenuActionsTest, ExportRunsOnceForTheSchemaStillSelected) {
  Choose("export-table");
  EXPECT_EQ(log_.saveName, "桐码单字-完整码表.txt");
  ASSERT_TRUE(log_.saveCompletion);
  log_.saveCompletion(std::filesystem::path("/tmp/out.txt"));
  ASSERT_EQ(catalog_->exports.size(), 1u);
  EXPECT_TRUE(controller_.tasks.exportingTable);
  Choose("export-table");  // disabled while one runs
  EXPECT_EQ(catalog_->exports.size(), 1u);

  catalog_->exportCompletion(std::nullopt);
  EXPECT_FALSE(controller_.tasks.exportingTable);
  EXPECT_THAT(log_.revealed, ElementsAre("/tmp/out.txt"));

  Choose("export-table");
  catalog_->selected = "Rime · 拼音";  // changed while the dialog was open
  log_.saveCompletion(std::filesystem::path("/tmp/out.txt"));
  EXPECT_EQ(log_.beeps, 1);
  EXPECT_EQ(catalog_->exports.size(), 1u);

  catalog_->selected = "桐码单字";
  Choose("export-table");
  log_.saveCompletion(std::filesystem::path("/tmp/out.txt"));
  catalog_->exportCompletion(platform::Error{"x", 2, "写入失败"});
  EXPECT_THAT(log_.alerts, ElementsAre(Pair("码表导出失败", "写入失败")));
  EXPECT_FALSE(controller_.tasks.exportingTable);
}

TEST_F(MenuActionsTest, CommandsReachTheirServices) {
  for (const std::string key :
       {"tables-folder", "skin-folder", "refresh-skins", "skin-resources", "settings", "manual",
        "scheme/Rime · 拼音", "copy-candidate-window"})
    Choose(key);
  EXPECT_THAT(log_.folders, ElementsAre("tables-folder", "skin-folder"));
  EXPECT_THAT(log_.windows, ElementsAre("skin-resources", "settings", "manual"));
  EXPECT_EQ(catalog_->skinRefreshes, 1);
  EXPECT_THAT(controller_.chosenSchemes, ElementsAre("Rime · 拼音"));
  EXPECT_THAT(log_.copied, ElementsAre(png_));

  controller_.scheme = "Rime · 拼音";
  Choose("rime/simplification");
  EXPECT_THAT(controller_.rimeChoices, ElementsAre("simplification"));

  log_.copySucceeds = false;
  Choose("copy-candidate-window");
  EXPECT_EQ(log_.beeps, 1);
}

class StaticClient : public platform::TextClient {
 public:
  platform::TextRange selection{0, 2};
  void insertText(std::u16string_view, platform::TextRange) override {}
  void setMarkedText(std::u16string_view, platform::TextRange, platform::TextRange) override {}
  platform::TextRange markedRange() const override { return {}; }
  platform::TextRange selectedRange() const override { return selection; }
  std::u16string markedText() const override { return u""; }
  std::optional<platform::ScreenRect> caretRect() const override { return std::nullopt; }
  std::optional<platform::SurroundingText> surroundingText() const override {
    return platform::SurroundingText{u"桐树", 2, 0};
  }
  bool deleteBackward(std::u16string_view) override { return false; }
  bool isSecure() const override { return false; }
  void publishInputMenu(const platform::InputMenu&) override {}
  std::uint64_t identifier() const override { return 1; }
};

TEST_F(MenuActionsTest, AddWordTakesTheSelectionOnlyWithoutComposition) {
  StaticClient client;
  controller_.client = &client;
  Choose("add-word");
  controller_.session.raw = u"ab";
  Choose("add-word");
  EXPECT_THAT(log_.addWordTexts, ElementsAre(std::u16string(u"桐树"), std::nullopt));
  controller_.scheme = "Rime · 拼音";
  TLPerformMenuAction(controller_, Item(MenuAction::kAddUserWord, {}));
  EXPECT_EQ(log_.beeps, 1);
}

TEST_F(MenuActionsTest, CycleGoesToTheNextPresetOnlyOverAUsablePanel) {
  struct Case {
    bool vertical;
    catalog::InputOptions options;
    long next;
  } cases[] = {
      {false, {{"showCode", true}}, 2},
      {true, {{"showCode", false}}, 5},
      {false, {{"showCode", true}, {"hideCandidates", true}}, 1},
      {false, {{"hideCandidates", true}}, 1},
  };
  for (const Case& c : cases) {
    catalog_->commits.clear();
    catalog_->isVertical = c.vertical;
    catalog_->options = c.options;
    EXPECT_TRUE(TLCandidateCycle(controller_));
    ASSERT_EQ(catalog_->commits.size(), 1u);
    EXPECT_EQ(catalog_->commits[0], TLCandidateLayoutSettings(c.next)) << c.options.dump();
  }
  EXPECT_EQ(controller_.recentSwitchCancels, 4);
  EXPECT_EQ(controller_.wheelResets, 4);
  EXPECT_EQ(controller_.gestureCancels, 4);

  controller_.session.blocked = true;
  EXPECT_FALSE(TLCandidateCycle(controller_));
  controller_.session.blocked = false;
  controller_.panelVisible = false;
  EXPECT_FALSE(TLCandidateCycle(controller_));
  EXPECT_EQ(catalog_->commits.size(), 1u);
}

TEST_F(MenuActionsTest, ContextMenuEndsThePreviewWhenItCloses) {
  EXPECT_TRUE(TLCandidateContextMenu(controller_, png_));
  ASSERT_EQ(log_.popUps.size(), 1u);
  EXPECT_EQ(log_.popUps[0]->items[0].title, "复制候选窗");
  EXPECT_EQ(controller_.previewEnds, 0);
  log_.popUpClosings[0]();
  EXPECT_EQ(controller_.previewEnds, 1);
  log_.popUpClosings.clear();

  controller_.session.active = false;
  EXPECT_FALSE(TLCandidateContextMenu(controller_, png_));
  EXPECT_EQ(log_.popUps.size(), 1u);
}

}  // namespace
}  // namespace tolvane::frontend::testing
