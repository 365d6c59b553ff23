/*
 * Builds the product menu and the candidate window's menu from the fakes and checks titles, order,
 * check marks, enabled states and represented texts. Most tests walk a table: they set fields of
 * the catalog and the controller, build a new menu for the row and look at the result. The fixture
 * adds three schemes in a fixed order, an ordinary one, a sentence one and a Rime one, and the
 * tests rely on that order when they index the scheme submenu.
 */
#include "frontend/menus/product_menu.h"

#include <gmock/gmock.h>

#include "frontend/menus/system_menu.h"
#include "menu_fixture.h"

namespace tolvane::frontend::testing {
namespace {

using ::testing::ElementsAre;

class ProductMenuTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    // These calls fix the indexes used below: 0 is the ordinary scheme, 1 the sentence scheme, 2
    // the Rime scheme. The Rime scheme's display name differs from its key, so a test can tell
    // which of them the menu used.
    catalog_->add("桐码单字");
    catalog_->add("整句", {.sentence = true});
    catalog_->add("Rime · 拼音", {.rime = true, .displayName = "Rime · 朙月拼音"});
    catalog_->selected = "桐码单字";
  }
};

// Export, adding words and the character set appear for the ordinary scheme, the option switches
// for the Rime one. With no scheme chosen the reload command stays in the menu but is disabled.
TEST_F(ProductMenuTest, TopLevelDependsOnTheKindOfSchema) {
  struct Case {
    std::string scheme;
    std::vector<std::string> titles;
  } cases[] = {
      {"桐码单字",
       {"输入方案", "码表文件夹", "导出码表", "重载码表", "加词", "检索字集", "-", "皮肤", "设置",
        "说明书"}},
      {"Rime · 拼音",
       {"输入方案", "码表文件夹", "重载码表", "Rime方案开关", "-", "皮肤", "设置", "说明书"}},
      {"", {"输入方案", "码表文件夹", "重载码表", "-", "皮肤", "设置", "说明书"}},
  };
  for (const Case& c : cases) {
    controller_.scheme = c.scheme;
    const MenuPointer menu = productMenuForSystem(controller_, true);
    EXPECT_EQ(menu->title, "栖桐输入法");
    EXPECT_EQ(Titles(*menu), c.titles) << c.scheme;
    EXPECT_EQ(ItemWithTitle(*menu, "重载码表")->enabled, !c.scheme.empty()) << c.scheme;
  }
  // The count runs over the whole loop, and one of the three rows is a Rime scheme.
  EXPECT_EQ(controller_.rimeSwitchPopulations, 1);
}

TEST_F(ProductMenuTest, EveryActionIsTargetedAndEveryKeyUnique) {
  // Two of the names end in the same dir/b.ssf, so keys built from the last parts of a path would
  // collide.
  catalog_->skins = {"a.ssf", "dir/b.ssf", "@user/dir/b.ssf"};
  for (const std::string scheme : {"桐码单字", "Rime · 拼音", ""}) {
    controller_.scheme = scheme;
    const MenuPointer menu = candidateMenuWithSnapshot(controller_, nullptr);
    ForEachItem(*menu, [&](MenuItem& item) {
      // Checked in both directions: an action without a target would do nothing when clicked, and
      // an item without an action must not carry a target.
      EXPECT_EQ(item.hasTarget(), item.action != MenuAction::kNone) << item.title;
    });
    EXPECT_NO_THROW(platform::InputMenuKeys(TLInputMenuFromSystemMenu(*menu))) << scheme;
  }
}

// The first row is the usable session: the scheme that is not ready stays disabled while the other
// two can be chosen. Each later row breaks one condition, the document, the session or the blocked
// flag, and that alone disables all three items.
TEST_F(ProductMenuTest, SchemeItemsAreEnabledOnlyForAUsableSession) {
  catalog_->schemas["桐码单字"].ready = false;
  catalog_->schemas["Rime · 拼音"].canPrepare = true;
  struct Case {
    bool active, sessionActive, blocked;
    std::vector<bool> enabled;  // 桐码单字 (not ready), 整句, Rime (can prepare)
  } cases[] = {
      {true, true, false, {false, true, true}},
      {false, true, false, {false, false, false}},
      {true, false, false, {false, false, false}},
      {true, true, true, {false, false, false}},
  };
  for (const Case& c : cases) {
    controller_.active = c.active;
    controller_.session.active = c.sessionActive;
    controller_.session.blocked = c.blocked;
    const MenuPointer menu = productMenuForSystem(controller_, true);
    const Menu& schemes = Submenu(*menu, "输入方案");
    std::vector<bool> enabled;
    for (const MenuItem& item : schemes.items)
      enabled.push_back(item.enabled);
    EXPECT_EQ(enabled, c.enabled) << c.active << c.sessionActive << c.blocked;
  }
}

TEST_F(ProductMenuTest, SchemeItemsShowNamesStatesAndStatus) {
  controller_.scheme = "整句";
  const MenuPointer menu = productMenuForSystem(controller_, true);
  const Menu& schemes = Submenu(*menu, "输入方案");
  EXPECT_THAT(Titles(schemes), ElementsAre("桐码单字", "整句", "Rime · 朙月拼音"));
  // The check mark follows the controller's scheme and not the catalog's selection: the catalog
  // still has "桐码单字" selected here, and that item is off.
  EXPECT_FALSE(schemes.items[0].on);
  EXPECT_TRUE(schemes.items[1].on);
  // The title shows the display name, but the item carries the catalog key, which is the name a
  // choice has to be made with.
  EXPECT_EQ(*RepresentedText(schemes.items[2]), "Rime · 拼音");
  EXPECT_EQ(schemes.items[2].toolTip, "状态:Rime · 拼音");
  EXPECT_EQ(schemes.items[0].action, MenuAction::kChooseScheme);
}

// A suffix needs a ready engine and an unavailable schema; canPrepare then picks which of the two
// it is. In the last row the engine is not ready, so the title stays bare although the schema is
// unavailable.
TEST_F(ProductMenuTest, UndeployedRimeSchemasSayWhetherTheyPrepareOnDemand) {
  struct Case {
    bool engineReady, available, canPrepare;
    std::string title;
  } cases[] = {
      {true, false, true, "Rime · 朙月拼音（首次使用时准备）"},
      {true, false, false, "Rime · 朙月拼音（未部署）"},
      {true, true, false, "Rime · 朙月拼音"},
      {false, false, false, "Rime · 朙月拼音"},
  };
  for (const Case& c : cases) {
    catalog_->rimeEngineReady = c.engineReady;
    catalog_->schemas["Rime · 拼音"].available = c.available;
    catalog_->schemas["Rime · 拼音"].canPrepare = c.canPrepare;
    const MenuPointer menu = productMenuForSystem(controller_, true);
    const Menu& schemes = Submenu(*menu, "输入方案");
    EXPECT_EQ(schemes.items[2].title, c.title);
  }
}

TEST_F(ProductMenuTest, SentenceSchemaWithoutModelIsDisabledWithAHintWhenSelected) {
  catalog_->modelAvailable = false;
  for (const std::string selected : {"桐码单字", "整句"}) {
    // The hint depends on the catalog's selection; the controller's scheme is empty throughout
    // this test.
    catalog_->selected = selected;
    const MenuPointer menu = productMenuForSystem(controller_, true);
    const Menu& schemes = Submenu(*menu, "输入方案");
    std::vector<std::string> expected = {"桐码单字", "整句（整句扩展不可用）", "Rime · 朙月拼音"};
    if (selected == "整句")
      expected.insert(expected.begin() + 2, "当前整句方案不可用，请选择其他方案");
    EXPECT_EQ(Titles(schemes), expected);
    EXPECT_FALSE(schemes.items[1].enabled);
    if (selected == "整句") {
      EXPECT_FALSE(schemes.items[2].enabled);
      EXPECT_EQ(schemes.items[2].action, MenuAction::kNone);
    }
  }
}

// A running export blocks a second export but not a reload, as the second row shows. The third row
// combines a missing lexicon with a scheme in preparation, and both commands are off.
TEST_F(ProductMenuTest, TableCommandsFollowExportAndPreparation) {
  controller_.scheme = "桐码单字";
  struct Case {
    bool exporting, lexicon, preparing;
    bool exportEnabled, reloadEnabled;
  } cases[] = {
      {false, true, false, true, true},
      {true, true, false, false, true},
      {false, false, true, false, false},
  };
  for (const Case& c : cases) {
    controller_.tasks.exportingTable = c.exporting;
    catalog_->schemas["桐码单字"].lexicon = c.lexicon;
    catalog_->schemas["桐码单字"].preparing = c.preparing;
    const MenuPointer menu = productMenuForSystem(controller_, true);
    EXPECT_EQ(ItemWithTitle(*menu, "导出码表")->enabled, c.exportEnabled);
    EXPECT_EQ(ItemWithTitle(*menu, "重载码表")->enabled, c.reloadEnabled);
    EXPECT_EQ(*RepresentedText(*ItemWithTitle(*menu, "重载码表")), "桐码单字");
  }
}

TEST_F(ProductMenuTest, CharacterSetStateReadsTheSessionsKey) {
  controller_.scheme = "桐码单字";
  // The two keys hold different values so that reading the wrong one shows. With sentence false
  // the ordinary key gives "全字集" and item 1 is on; with sentence true the other key gives "常用字集"
  // and item 0 is on. The scheme stays the same, so the session's flag decides.
  catalog_->options = {{"ordinaryCharacterSet", "全字集"}, {"sentenceCharacterSet", "常用字集"}};
  for (const bool sentence : {false, true}) {
    controller_.session.sentence = sentence;
    const MenuPointer menu = productMenuForSystem(controller_, true);
    const Menu& sets = Submenu(*menu, "检索字集");
    EXPECT_THAT(Titles(sets), ElementsAre("常用字集", "全字集"));
    EXPECT_EQ(sets.items[0].on, sentence);
    EXPECT_EQ(sets.items[1].on, !sentence);
    EXPECT_EQ(*RepresentedText(sets.items[0]), "桐码单字");
  }
}

TEST_F(ProductMenuTest, CandidateMenuPutsTheCopyItemOnTop) {
  const PngData png = std::make_shared<const std::vector<std::uint8_t>>(4, 1);
  const PngData empty = std::make_shared<const std::vector<std::uint8_t>>();
  // Four bytes, no bytes and no picture at all: the last two must both leave the copy item in
  // place but disabled.
  for (const PngData& picture : {png, empty, PngData()}) {
    const MenuPointer menu = candidateMenuWithSnapshot(controller_, picture);
    ASSERT_GE(menu->items.size(), 3u);
    EXPECT_EQ(menu->items[0].title, "复制候选窗");
    EXPECT_TRUE(menu->items[1].separator);
    EXPECT_EQ(menu->items[2].title, "输入方案");
    // Compares pointers, not contents, so it holds for the first picture only.
    EXPECT_EQ(menu->items[0].enabled, picture == png);
    EXPECT_TRUE(menu->items[0].hasTarget());
  }
}

}  // namespace
}  // namespace tolvane::frontend::testing
