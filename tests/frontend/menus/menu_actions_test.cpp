/*
 * Performs menu actions against the fixture's recording fakes and checks what reaches the catalog,
 * the controller and the services. Items come either from the menu built for the current state,
 * found by key, or are made by hand so that stale, unknown or wrongly typed values reach the
 * action. Dialogs, imports and exports do not finish by themselves: the fakes store their
 * completions and a test calls them, which lets it check the state in between. Success flags and
 * counters keep their values within a test, so later expectations depend on the steps before them.
 */
#include "frontend/menus/menu_actions.h"

#include <gmock/gmock.h>

#include "frontend/menus/candidate_layout_number.h"
#include "frontend/menus/product_menu.h"
#include "menu_fixture.h"
#include "tests/support/temporary_folder.h"

namespace tolvane::frontend::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// The catalog's selection and the controller's scheme are separate values that start out equal, on
// the native schema. Tests change just one of them to create a mismatch.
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
    // The menu is built anew on each call, so the item reflects the state at that moment. The
    // local pointer keeps the menu alive while the item inside it is performed. A missing key ends
    // this helper but not the calling test, as a fatal assertion returns only from its own
    // function.
    const MenuPointer menu = candidateMenuWithSnapshot(controller_, png_);
    const MenuItem* item = FindItemByKey(*menu, key);
    ASSERT_TRUE(item) << key;
    TLPerformMenuItem(*item);
  }

  // Title and key are fillers; the tests using this helper depend on the action and the
  // represented value alone. It can carry values that the built menu would not offer.
  static MenuItem Item(MenuAction action, RepresentedObject represented) {
    MenuItem item = ActionItem("t", action, "k");
    item.represented = std::move(represented);
    return item;
  }

  PngData png_ = std::make_shared<const std::vector<std::uint8_t>>(3, 7);
};

// Preset 4 stands for a vertical list with visible candidates and no codes. A saved preset
// refreshes once, while a refused one alerts and leaves the refresh count at 1.
TEST_F(MenuActionsTest, LayoutPresetCommitsAndRefreshesOrAlerts) {
  Choose("layout/4");
  ASSERT_EQ(catalog_->commits.size(), 1u);
  EXPECT_EQ(catalog_->commits[0],
            (catalog::SettingsDocument{
                {"vertical", true}, {"showCode", false}, {"hideCandidates", false}}));
  EXPECT_EQ(controller_.refreshes, 1);

  catalog_->commitSucceeds = false;
  // The catalog's own reason is shown when there is one; an empty reason is replaced by a general
  // request to try again later.
  for (const std::string error : {"磁盘已满", ""}) {
    catalog_->commitError = error;
    Choose("layout/1");
  }
  EXPECT_THAT(log_.alerts, ElementsAre(Pair("候选布局未保存", "磁盘已满"),
                                       Pair("候选布局未保存", "请稍后重试。")));
  // Commits still fail at this point, so a preset that got as far as the commit would add a third
  // alert. The count staying at two shows that 6 is turned down earlier and silently.
  TLPerformMenuAction(controller_, Item(MenuAction::kChooseLayoutPreset, 6L));
  EXPECT_EQ(log_.alerts.size(), 2u);
  EXPECT_EQ(controller_.refreshes, 1);
}

// Of the five choices three are committed. The skin and the theme that are not in their lists are
// dropped without a commit or a refresh. Choosing a built-in theme also empties the skin setting
// in the same commit.
TEST_F(MenuActionsTest, SkinAndThemeChoicesAreCheckedAgainstTheirLists) {
  catalog_->skins = {"a.ssf"};
  Choose("skin/a.ssf");
  Choose("theme/星夜");
  TLPerformMenuAction(controller_, Item(MenuAction::kChooseSkin, std::string("b.ssf")));
  TLPerformMenuAction(controller_, Item(MenuAction::kChooseBuiltinTheme, std::string("无")));
  // An empty represented value is not an unknown skin: it is accepted and commits an empty skin
  // name.
  TLPerformMenuAction(controller_, Item(MenuAction::kChooseSkin, {}));
  EXPECT_THAT(catalog_->commits,
              ElementsAre(catalog::SettingsDocument{{"skin", "a.ssf"}},
                          catalog::SettingsDocument{{"skin", ""}, {"builtinTheme", "星夜"}},
                          catalog::SettingsDocument{{"skin", ""}}));
  EXPECT_EQ(controller_.refreshes, 3);

  catalog_->commitSucceeds = false;
  Choose("skin/a.ssf");
  Choose("theme/默认");
  // Two refused choices lead to one alert, not two.
  EXPECT_THAT(log_.alerts, ElementsAre(Pair("主题未保存", "请稍后重试。")));
}

TEST_F(MenuActionsTest, CharacterSetAppliesOnlyToTheSchemaItWasBuiltFor) {
  controller_.session.sentence = true;
  Choose("charset/全字集");
  // The represented value names a different scheme from the current one, as an item from an
  // outdated menu would, and must not change the setting.
  TLPerformMenuAction(controller_,
                      Item(MenuAction::kChooseContextCharacterSet, std::string("别的方案")));
  EXPECT_THAT(catalog_->commits,
              ElementsAre(catalog::SettingsDocument{{"sentenceCharacterSet", "全字集"}}));
  catalog_->commitSucceeds = false;
  Choose("charset/常用字集");
  // A failed commit does not alert here. One beep is expected for the whole test, the mismatched
  // item included.
  EXPECT_EQ(log_.beeps, 1);
}

// The controller's scheme decides the path: a native one has its preparation retried by the
// catalog, a Rime one is redeployed.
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
  // Still two retries, so the mismatch was caught before the catalog was called.
  EXPECT_EQ(catalog_->retries.size(), 2u);

  controller_.scheme = "Rime · 拼音";
  // The fake empties the error text when it refuses, so the alert has to take its explanation from
  // somewhere other than that error.
  catalog_->redeploySucceeds = false;
  Choose("reload-table");
  EXPECT_EQ(catalog_->redeploys, 1);
  EXPECT_THAT(log_.alerts.back(), Pair("暂时无法重新部署 Rime", "Rime 已就绪"));
  // Only the first of the four reloads succeeded, yet three refreshes are expected, so refused
  // reloads can repaint too.
  EXPECT_EQ(controller_.refreshes, 3);
}

// Restart and sync follow one pattern: the catalog is asked once, a refusal alerts with its reason
// or a fallback text, and the controller refreshes once whatever the result.
TEST_F(MenuActionsTest, RimeMaintenanceAlertsItsRefusalAndRepaints) {
  struct Case {
    MenuAction action;
    const char* operation;
    bool succeeds;
    std::string error;
    std::vector<std::pair<std::string, std::string>> alerts;
  };
  const std::vector<Case> cases = {
      {MenuAction::kRestartRime, "restart", true, "", {}},
      {MenuAction::kRestartRime, "restart", false, "引擎忙", {{"暂时无法重启 Rime", "引擎忙"}}},
      {MenuAction::kRestartRime, "restart", false, "", {{"暂时无法重启 Rime", "Rime 已就绪"}}},
      {MenuAction::kSyncRimeUserData, "sync", true, "", {}},
      {MenuAction::kSyncRimeUserData,
       "sync",
       false,
       "同步失败",
       {{"暂时无法同步 Rime 用户词典", "同步失败"}}},
      {MenuAction::kSyncRimeUserData,
       "sync",
       false,
       "",
       {{"暂时无法同步 Rime 用户词典", "Rime 已就绪"}}},
  };
  for (const Case& c : cases) {
    catalog_->maintenance.clear();
    catalog_->maintenanceSucceeds = c.succeeds;
    catalog_->maintenanceError = c.error;
    log_.alerts.clear();
    // The counter is not reset between cases, so each case compares with its value just before the
    // action.
    const int refreshes = controller_.refreshes;
    TLPerformMenuAction(controller_, Item(c.action, {}));
    EXPECT_THAT(catalog_->maintenance, ElementsAre(c.operation)) << c.operation << c.error;
    EXPECT_EQ(log_.alerts, c.alerts) << c.operation << c.error;
    EXPECT_EQ(controller_.refreshes, refreshes + 1) << c.operation << c.error;
  }
}

// A refused commit is silent for these two actions, unlike the layout presets: no case may alert
// or beep.
TEST_F(MenuActionsTest, FontSizeAndLayoutToggleCommitAndRefreshOnlyOnSuccess) {
  struct Case {
    MenuAction action;
    RepresentedObject represented;
    bool vertical;
    bool succeeds;
    std::vector<catalog::SettingsDocument> commits;
    int refreshes;
  };
  const std::vector<Case> cases = {
      {MenuAction::kChooseFontSize, 18L, false, true, {{{"fontSize", 18}}}, 1},
      {MenuAction::kChooseFontSize, std::string("18"), false, true, {}, 0},
      {MenuAction::kChooseFontSize, 18L, false, false, {}, 0},
      {MenuAction::kToggleLayout, {}, false, true, {{{"vertical", true}}}, 1},
      {MenuAction::kToggleLayout, {}, true, true, {{{"vertical", false}}}, 1},
      {MenuAction::kToggleLayout, {}, true, false, {}, 0},
  };
  for (const Case& c : cases) {
    catalog_->commits.clear();
    catalog_->commitSucceeds = c.succeeds;
    catalog_->isVertical = c.vertical;
    controller_.refreshes = 0;
    TLPerformMenuAction(controller_, Item(c.action, c.represented));
    EXPECT_EQ(catalog_->commits, c.commits) << static_cast<int>(c.action) << c.vertical;
    EXPECT_EQ(controller_.refreshes, c.refreshes) << static_cast<int>(c.action) << c.vertical;
  }
  EXPECT_TRUE(log_.alerts.empty());
  EXPECT_EQ(log_.beeps, 0);
}

TEST_F(MenuActionsTest, NativeSchemasAreRetriedAndRescanned) {
  // The schema to retry comes from the item, not from the scheme or the selection. Neither name
  // was added to the catalog; the fake records whatever it is given.
  TLPerformMenuAction(controller_,
                      Item(MenuAction::kRetryNativePreparation, std::string("方案甲")));
  EXPECT_EQ(log_.beeps, 0);
  catalog_->retrySucceeds = false;
  TLPerformMenuAction(controller_,
                      Item(MenuAction::kRetryNativePreparation, std::string("方案乙")));
  EXPECT_EQ(log_.beeps, 1);
  EXPECT_THAT(catalog_->retries, ElementsAre("方案甲", "方案乙"));
  TLPerformMenuAction(controller_, Item(MenuAction::kRefreshNativeSchemas, {}));
  EXPECT_EQ(catalog_->nativeRefreshes, 1);
}

// One import at a time: a request is dropped both while the folder dialog is open and while the
// catalog works. The task flag must be free again after a cancelled dialog, a success and a
// failure, or later imports would be blocked.
TEST_F(MenuActionsTest, NativeImportRunsOnceAndAlertsItsOutcome) {
  using Outcome = std::pair<std::optional<std::filesystem::path>, std::optional<platform::Error>>;
  struct Case {
    // A path means success, an error means failure. The first path ends in a slash, where
    // path::filename() is empty, yet the alert must still name the folder. An error without text
    // gets a general message.
    Outcome outcome;
    std::pair<std::string, std::string> alert;
  };
  const std::vector<Case> cases = {
      {{std::filesystem::path("/库/我的方案/"), std::nullopt},
       {"方案目录已导入",
        "我的方案 已加入，正在后台准备。准备完成后可从输入方案菜单选择；当前方案保持不变。"}},
      {{std::nullopt, platform::Error{"x", 3, "缺少许可资料"}},
       {"原生方案导入失败", "缺少许可资料"}},
      {{std::nullopt, platform::Error{"x", 3, ""}},
       {"原生方案导入失败", "未导入，请检查目录后重试。"}},
  };
  const MenuItem import = Item(MenuAction::kImportNativeSchema, {});
  TLPerformMenuAction(controller_, import);
  TLPerformMenuAction(controller_, import);  // the dialog is still open
  EXPECT_THAT(log_.folderMessages,
              ElementsAre("选择一个原生方案目录：复制码表与配套许可资料，后台校验后加入；不覆盖同"
                          "名方案，也不自动切换当前输入方案。最多 4096 项、256 MiB。"));
  // No folder means the dialog was cancelled: nothing is imported and no task remains.
  log_.folderCompletion(std::nullopt);
  EXPECT_FALSE(controller_.tasks.importingNative);
  EXPECT_TRUE(catalog_->imports.empty());

  for (const Case& c : cases) {
    log_.alerts.clear();
    TLPerformMenuAction(controller_, import);
    log_.folderCompletion(std::filesystem::path("/下载/方案"));
    TLPerformMenuAction(controller_, import);  // the import still runs
    EXPECT_TRUE(controller_.tasks.importingNative);
    EXPECT_TRUE(log_.alerts.empty());
    catalog_->importCompletion(c.outcome.first, c.outcome.second);
    EXPECT_FALSE(controller_.tasks.importingNative);
    EXPECT_THAT(log_.alerts, ElementsAre(c.alert));
  }
  // Of the eight requests, four open a dialog: the cancelled one and one for each of the three
  // cases.
  EXPECT_EQ(log_.folderMessages.size(), 1u + cases.size());
  EXPECT_EQ(catalog_->imports, std::vector<std::filesystem::path>(cases.size(), "/下载/方案"));
}

// The alert waits for the session's completion and shows its text unchanged. With nothing to undo
// the action does nothing, not even beep.
TEST_F(MenuActionsTest, UndoLearningAlertsWhatTheSentenceSessionReports) {
  const MenuItem undo = Item(MenuAction::kUndoLearning, {});
  controller_.session.sentence = true;
  TLPerformMenuAction(controller_, undo);  // nothing learned to undo
  EXPECT_TRUE(controller_.undoCompletions.empty());
  controller_.canUndo = true;
  TLPerformMenuAction(controller_, undo);
  ASSERT_EQ(controller_.undoCompletions.size(), 1u);
  EXPECT_TRUE(log_.alerts.empty());
  controller_.undoCompletions[0]("已撤销最近一次学习。");
  EXPECT_THAT(log_.alerts, ElementsAre(Pair("整句学习", "已撤销最近一次学习。")));
  EXPECT_EQ(log_.beeps, 0);
}

// A deletion reaches the controller only if the panel is visible and the item belongs to the
// installed session. Everything else beeps and leaves gestures, wheel and display alone.
TEST_F(MenuActionsTest, RimeCandidateDeletionNeedsTheShownRimeSession) {
  const std::shared_ptr<TolvaneDocumentSession> shown = controller_.rimeSession;
  // Held for the whole test, so that the item offering it is refused as a different session and
  // not as an expired one.
  const std::shared_ptr<TolvaneDocumentSession> other = FakeController::FakeSessionIdentity();
  struct Case {
    const char* name;
    RepresentedObject represented;
    bool panelVisible;
    bool succeeds;
    bool requested;
    int beeps;
  };
  const std::vector<Case> cases = {
      {"deleted", RimeCandidateDeletion{shown, 2, 9}, true, true, true, 0},
      {"refused", RimeCandidateDeletion{shown, 2, 9}, true, false, true, 1},
      {"panel hidden", RimeCandidateDeletion{shown, 2, 9}, false, true, false, 1},
      {"other session", RimeCandidateDeletion{other, 2, 9}, true, true, false, 1},
      {"closed session", RimeCandidateDeletion{}, true, true, false, 1},
      {"no candidate", std::string("2"), true, true, false, 1},
  };
  for (const Case& c : cases) {
    controller_.panelVisible = c.panelVisible;
    controller_.deletionSucceeds = c.succeeds;
    controller_.deletions.clear();
    controller_.recentSwitchCancels = controller_.gestureCancels = controller_.wheelResets = 0;
    controller_.refreshes = log_.beeps = 0;
    TLPerformMenuAction(controller_, Item(MenuAction::kDeleteRimeCandidateLearning, c.represented));
    // The "refused" case counts as run: the controller was asked, so the cancels and the refresh
    // happen once, and the beep comes on top.
    const int ran = c.requested ? 1 : 0;
    using Deletion = std::pair<std::size_t, std::uint64_t>;
    EXPECT_EQ(controller_.deletions, std::vector<Deletion>(ran, Deletion{2, 9})) << c.name;
    EXPECT_EQ(controller_.recentSwitchCancels, ran) << c.name;
    EXPECT_EQ(controller_.gestureCancels, ran) << c.name;
    EXPECT_EQ(controller_.wheelResets, ran) << c.name;
    EXPECT_EQ(controller_.refreshes, ran) << c.name;
    EXPECT_EQ(log_.beeps, c.beeps) << c.name;
  }
}

// The same alert covers an unknown directory and a path that does not exist. Only the third value,
// the real temporary folder, is opened.
TEST_F(MenuActionsTest, SyncFolderOpensOnlyWhenItExists) {
  const test_support::TemporaryFolder folder;
  const std::pair<std::string, std::string> unavailable = {
      "同步目录尚不可用", "请先完成用户词典同步。此目录由 librime 管理，空词典可能没有导出文件。"};
  for (const std::optional<std::filesystem::path>& directory :
       {std::optional<std::filesystem::path>(), std::optional(folder.path() / "missing"),
        std::optional(folder.path())}) {
    catalog_->syncDirectory = directory;
    TLPerformMenuAction(controller_, Item(MenuAction::kOpenRimeSyncDirectory, {}));
  }
  EXPECT_THAT(log_.alerts, ElementsAre(unavailable, unavailable));
  EXPECT_THAT(log_.openedFolders, ElementsAre(folder.path()));
}

// The task flag is set once a file is chosen and cleared when the export ends, whether it worked
// or failed.
TEST_F(MenuActionsTest, ExportRunsOnceForTheSchemaStillSelected) {
  Choose("export-table");
  EXPECT_EQ(log_.saveName, "桐码单字-完整码表.txt");
  ASSERT_TRUE(log_.saveCompletion);
  log_.saveCompletion(std::filesystem::path("/tmp/out.txt"));
  ASSERT_EQ(catalog_->exports.size(), 1u);
  EXPECT_TRUE(controller_.tasks.exportingTable);
  Choose("export-table");  // disabled while one runs
  EXPECT_EQ(catalog_->exports.size(), 1u);

  // No error means success: the flag is released and the written file is revealed.
  catalog_->exportCompletion(std::nullopt);
  EXPECT_FALSE(controller_.tasks.exportingTable);
  EXPECT_THAT(log_.revealed, ElementsAre("/tmp/out.txt"));

  Choose("export-table");
  // The selection is compared again when the dialog answers. A change in between gives a beep and
  // no export, and the next export can still start.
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

// Each key must reach exactly the service or fake that stands for it. The scheme choice is only
// recorded here, so the scheme is set by hand before the Rime option is chosen.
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
  // The only beep in the test, so none of the successful commands above beeped.
  EXPECT_EQ(log_.beeps, 1);
}

// A text client with fixed answers. What matters is the selection, which covers both characters of
// 桐树, the text that the add-word action should pick up; edits are ignored.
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
  // The selection is still there, but input is now being composed, so the dialog opens without a
  // word.
  controller_.session.raw = u"ab";
  Choose("add-word");
  EXPECT_THAT(log_.addWordTexts, ElementsAre(std::u16string(u"桐树"), std::nullopt));
  controller_.scheme = "Rime · 拼音";
  // Under a Rime scheme the action beeps and no third dialog is recorded.
  TLPerformMenuAction(controller_, Item(MenuAction::kAddUserWord, {}));
  EXPECT_EQ(log_.beeps, 1);
}

// The next preset follows from the current settings. Vertical without codes is preset 4, so 5
// comes next; hidden candidates lead back to 1, whether or not codes are on.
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
    // The expected settings come from the same preset table, so this checks the step and not the
    // contents of a preset.
    EXPECT_EQ(catalog_->commits[0], TLCandidateLayoutSettings(c.next)) << c.options.dump();
  }
  // One cancel or reset for each of the four successful cycles.
  EXPECT_EQ(controller_.recentSwitchCancels, 4);
  EXPECT_EQ(controller_.wheelResets, 4);
  EXPECT_EQ(controller_.gestureCancels, 4);

  controller_.session.blocked = true;
  EXPECT_FALSE(TLCandidateCycle(controller_));
  controller_.session.blocked = false;
  controller_.panelVisible = false;
  EXPECT_FALSE(TLCandidateCycle(controller_));
  // The list is cleared for each case, so the one entry is from the last case; the blocked session
  // and the hidden panel added nothing.
  EXPECT_EQ(catalog_->commits.size(), 1u);
}

// The preview has to last as long as the menu is open, so it ends in the closing callback and not
// when the pop-up call returns.
TEST_F(MenuActionsTest, ContextMenuEndsThePreviewWhenItCloses) {
  EXPECT_TRUE(TLCandidateContextMenu(controller_, png_));
  ASSERT_EQ(log_.popUps.size(), 1u);
  EXPECT_EQ(log_.popUps[0]->items[0].title, "复制候选窗");
  EXPECT_EQ(controller_.previewEnds, 0);
  log_.popUpClosings[0]();
  EXPECT_EQ(controller_.previewEnds, 1);
  // TearDown runs the callbacks still stored; without this the closing would run twice.
  log_.popUpClosings.clear();

  // Without an active session the call reports false and opens no menu.
  controller_.session.active = false;
  EXPECT_FALSE(TLCandidateContextMenu(controller_, png_));
  EXPECT_EQ(log_.popUps.size(), 1u);
}

}  // namespace
}  // namespace tolvane::frontend::testing
