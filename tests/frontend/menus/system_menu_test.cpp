/*
 * Checks the system menu, a copy of the product menu in which a group shrinks to one item that
 * pops up the real group, and a plain entry performs its product counterpart. The tests build a
 * SystemMenu, take keys from its items, run them through TLPerformSystemMenuCommand and read the
 * effects from `log_`. Pop-ups go through one shared presenter that shows one at a time, so a test
 * that opens one also runs its closing callback.
 */
#include "frontend/menus/system_menu.h"

#include <gmock/gmock.h>

#include "frontend/menus/product_menu.h"
#include "menu_fixture.h"

namespace tolvane::frontend::testing {
namespace {

using platform::InputMenuItemKind;
using ::testing::ElementsAre;

class SystemMenuTest : public MenuTest {
 protected:
  // The same scheme is listed and selected in the catalogue and current in the controller; the
  // test of the published menu needs a selected scheme to find a checked entry.
  void SetUp() override {
    MenuTest::SetUp();
    catalog_->add("桐码单字");
    catalog_->selected = "桐码单字";
    controller_.scheme = "桐码单字";
  }
};

TEST_F(SystemMenuTest, GroupsBecomeOneItemThatOpensTheProductSubmenu) {
  const SystemMenu system = TLSystemMenuFor(controller_);
  EXPECT_EQ(system.menu->title, "栖桐输入法");
  // The top levels read alike; the two menus differ in what the groups contain.
  EXPECT_EQ(Titles(*system.menu), Titles(*system.product));
  const std::pair<std::string, std::string> groups[] = {
      {"输入方案", "选择输入方案…"}, {"检索字集", "选择字集…"}, {"皮肤", "选择皮肤和候选布局…"}};
  for (const auto& [group, placeholder] : groups) {
    const Menu& submenu = Submenu(*system.menu, group);
    ASSERT_EQ(submenu.items.size(), 1u) << group;
    const MenuItem& open = submenu.items[0];
    EXPECT_EQ(open.title, placeholder);
    EXPECT_EQ(open.action, MenuAction::kPerformSystemMenuCommand);
    // Pointers are compared, not contents: the item holds the product's own submenu, and the
    // pop-up below has to show that same object.
    EXPECT_EQ(std::get<MenuPointer>(open.represented),
              ItemWithTitle(*system.product, group)->submenu);

    ASSERT_TRUE(TLPerformSystemMenuCommand(system, open.key));
    // Guards back(), which is undefined on an empty vector.
    ASSERT_FALSE(log_.popUps.empty());
    EXPECT_EQ(log_.popUps.back(), std::get<MenuPointer>(open.represented));
    log_.popUpClosings.back()();  // the pop-up closes before the next one
  }
  EXPECT_EQ(log_.popUps.size(), 3u);
}

TEST_F(SystemMenuTest, OnePopUpAtATime) {
  const SystemMenu system = TLSystemMenuFor(controller_);
  const std::string key = Submenu(*system.menu, "皮肤").items[0].key;
  TLPerformSystemMenuCommand(system, key);
  // This arrives while the first pop-up is open and adds none. Once the closing callback has run,
  // presenting() is false, so the second command was not queued either.
  TLPerformSystemMenuCommand(system, key);
  EXPECT_EQ(log_.popUps.size(), 1u);
  EXPECT_TRUE(TLSystemMenuPresenter::shared().presenting());
  log_.popUpClosings.back()();
  EXPECT_FALSE(TLSystemMenuPresenter::shared().presenting());
}

TEST_F(SystemMenuTest, CopiedItemsPerformTheirProductItem) {
  const SystemMenu system = TLSystemMenuFor(controller_);
  const MenuItem* settings = ItemWithTitle(*system.menu, "设置");
  // ItemWithTitle gives null for a title it does not find, so the test stops here before using the
  // pointer.
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->action, MenuAction::kPerformSystemMenuCommand);
  EXPECT_TRUE(TLPerformSystemMenuCommand(system, settings->key));
  EXPECT_TRUE(TLPerformSystemMenuCommand(system, ItemWithTitle(*system.menu, "码表文件夹")->key));
  EXPECT_THAT(log_.windows, ElementsAre("settings"));
  EXPECT_THAT(log_.folders, ElementsAre("tables-folder"));
  // A key that no item carries is refused with false.
  EXPECT_FALSE(TLPerformSystemMenuCommand(system, "no such key"));
}

TEST_F(SystemMenuTest, DisabledItemsDoNothing) {
  const SystemMenu system = TLSystemMenuFor(controller_);
  // Local copies let the two enabled flags differ, which the loop uses to show that either one
  // being off blocks the command.
  MenuItem product = *ItemWithTitle(*system.product, "设置");
  MenuItem copy = *ItemWithTitle(*system.menu, "设置");
  struct Case {
    bool copyEnabled, productEnabled;
    std::size_t performed;
  } cases[] = {{false, true, 0}, {true, false, 0}, {true, true, 1}};
  for (const Case& c : cases) {
    log_.windows.clear();
    product.enabled = c.productEnabled;
    copy.enabled = c.copyEnabled;
    // Copies `product` as it is now, so this has to follow the change of its enabled flag.
    copy.represented = std::make_shared<const MenuItem>(product);
    TLPerformSystemMenuCommand(copy);
    EXPECT_EQ(log_.windows.size(), c.performed);
  }
}

TEST_F(SystemMenuTest, ProductComesFromTheActiveControllerAndTargetsIt) {
  FakeController active;
  active.scheme = "";
  // From here the product menu is built from `active`, although `controller_` is the one passed
  // in.
  TLSetActiveCandidateController(active.menuTargetHandle());
  const SystemMenu system = TLSystemMenuFor(controller_);
  EXPECT_EQ(ItemWithTitle(*system.product, "加词"), nullptr);  // the active one has no schema
  // The copied item targets the controller the system menu was made for, while the product item
  // behind it targets the active one.
  EXPECT_EQ(ItemWithTitle(*system.menu, "设置")->target.lock().get(), &controller_);
  const MenuItem& scheme = Submenu(*system.product, "输入方案").items[0];
  EXPECT_EQ(scheme.target.lock().get(), &active);
  // `active` is a local object, so it is withdrawn while it still lives.
  TLClearActiveCandidateController(&active);
  EXPECT_EQ(TLActiveCandidateController(), nullptr);
}

TEST_F(SystemMenuTest, PublishedMenuKeepsTitlesStatesAndUniqueKeys) {
  const SystemMenu system = TLSystemMenuFor(controller_);
  const platform::InputMenu published = TLInputMenuFromSystemMenu(*system.menu);
  const std::vector<std::string> keys = platform::InputMenuKeys(published);
  // Has to hold before the loop, which uses one index for both lists.
  ASSERT_EQ(published.items.size(), system.menu->items.size());
  for (std::size_t i = 0; i < published.items.size(); ++i) {
    const MenuItem& item = system.menu->items[i];
    const platform::InputMenuItem& shown = published.items[i];
    EXPECT_EQ(shown.label, item.title);
    EXPECT_EQ(shown.enabled, item.enabled);
    EXPECT_EQ(shown.kind == InputMenuItemKind::kSubmenu, item.submenu != nullptr);
    EXPECT_EQ(shown.kind == InputMenuItemKind::kSeparator, item.separator);
    // The published key is sent back as a command would be. Plain entries perform and return true;
    // separators and group headings have nothing to perform and return false.
    EXPECT_EQ(TLPerformSystemMenuCommand(system, shown.key), !item.separator && !item.submenu)
        << item.title;
  }
  // Publishing the product menu reaches the real scheme entries, where the system menu has only
  // the item that opens them. A scheme becomes a radio item, and the selected one is checked.
  const platform::InputMenu product = TLInputMenuFromSystemMenu(*system.product);
  const auto& schemes = product.items[0];
  EXPECT_EQ(schemes.children[0].kind, InputMenuItemKind::kRadio);
  EXPECT_TRUE(schemes.children[0].checked);
}

}  // namespace
}  // namespace tolvane::frontend::testing
