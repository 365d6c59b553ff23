/*
 * Builds the desktop's input menu as a copy of the product menu and carries activations back to
 * the original items. TLSystemMenuFor gets the product menu, TLCreateSystemMenu turns it into
 * groups and copies, and TLInputMenuFromSystemMenu converts the result for the platform. An
 * activation comes back through TLPerformSystemMenuCommand, where the value in represented decides
 * the way: a product item is performed, and a menu goes to the shared presenter, which pops it up.
 */
#include "frontend/menus/system_menu.h"

#include <map>

#include "frontend/menus/menu_actions.h"
#include "frontend/menus/menu_environment.h"
#include "frontend/menus/product_menu.h"

namespace tolvane::frontend {
namespace {

std::string groupItemTitle(const std::string& title) {
  static const std::map<std::string, std::string> titles = {
      {kSchemeMenuTitle, "选择输入方案…"},
      {kCharacterSetMenuTitle, "选择字集…"},
      {kSkinMenuTitle, "选择皮肤和候选布局…"},
      {kRimeSwitchesMenuTitle, "调整当前 Rime 方案的开关…"},
  };
  const auto it = titles.find(title);
  return it != titles.end() ? it->second : title + "…";
}

// For a product key "skin" the group is "group/skin" and its one item "group/skin/open", so
// neither key equals the product's own. The item represents the submenu itself, which showGroup
// later opens.
MenuItem groupEntry(const MenuItem& product, const std::weak_ptr<MenuTarget>& target) {
  MenuItem group;
  group.title = product.title;
  group.key = "group/" + product.key;
  group.submenu = NewMenu(product.title);
  MenuItem open = ActionItem(groupItemTitle(product.title), MenuAction::kPerformSystemMenuCommand,
                             "group/" + product.key + "/open");
  open.target = target;
  open.represented = product.submenu;
  group.submenu->items.push_back(std::move(open));
  return group;
}

bool isChoice(MenuAction action) {
  switch (action) {
    case MenuAction::kChooseScheme:
    case MenuAction::kChooseContextCharacterSet:
    case MenuAction::kChooseRimeOption:
    case MenuAction::kChooseBuiltinTheme:
    case MenuAction::kChooseSkin:
    case MenuAction::kChooseLayoutPreset:
      return true;
    default:
      return false;
  }
}

platform::InputMenuItem inputMenuItem(const MenuItem& item) {
  platform::InputMenuItem result;
  result.key = item.key;
  result.label = item.title;
  result.tooltip = item.toolTip;
  result.enabled = item.enabled;
  result.checked = item.on;
  // Separator and submenu are tested before the tick, so a ticked item that has a submenu is still
  // published as a submenu.
  if (item.separator) {
    result.kind = platform::InputMenuItemKind::kSeparator;
  } else if (item.submenu) {
    result.kind = platform::InputMenuItemKind::kSubmenu;
    for (const MenuItem& child : item.submenu->items)
      result.children.push_back(inputMenuItem(child));
  } else if (item.on || isChoice(item.action)) {
    result.kind = platform::InputMenuItemKind::kRadio;
  }
  return result;
}

// The product item a copied item stands for.
ProductItemPointer productItem(const MenuPointer& product, const MenuItem& item) {
  return ProductItemPointer(product, &item);
}

}  // namespace

SystemMenu TLCreateSystemMenu(const MenuPointer& product, MenuTarget& target) {
  SystemMenu result{NewMenu(product->title), product};
  const std::weak_ptr<MenuTarget> handle = target.menuTargetHandle();
  // Taken by reference, because productItem stores the item's address and that of a loop copy
  // would dangle. For the same reason product->items must not grow or shrink while the copies are
  // in use.
  for (const MenuItem& item : product->items) {
    if (item.submenu) {
      result.menu->items.push_back(groupEntry(item, handle));
      continue;
    }
    MenuItem copy = item;
    if (item.action != MenuAction::kNone) {
      copy.target = handle;
      copy.action = MenuAction::kPerformSystemMenuCommand;
      copy.represented = productItem(product, item);
    }
    result.menu->items.push_back(std::move(copy));
  }
  FinishMenuTree(result.menu);
  TLSystemMenuPresenter::shared().track(result.menu, product);
  return result;
}

platform::InputMenu TLInputMenuFromSystemMenu(const Menu& menu) {
  platform::InputMenu result;
  for (const MenuItem& item : menu.items)
    result.items.push_back(inputMenuItem(item));
  return result;
}

void TLPerformSystemMenuCommand(const MenuItem& item) {
  if (!item.enabled)
    return;
  if (const auto* product = std::get_if<ProductItemPointer>(&item.represented)) {
    const MenuItem& original = **product;
    // The copy's enabled flag dates from the building of the menu, so the product item's present
    // state is checked as well.
    if (original.enabled && original.hasTarget() && original.action != MenuAction::kNone)
      TLPerformMenuItem(original);
    return;
  }
  TLSystemMenuPresenter::shared().showGroup(item);
}

// True means that the key named a command item, even when that item was disabled and nothing
// happened.
bool TLPerformSystemMenuCommand(const SystemMenu& menu, std::string_view key) {
  const MenuItem* item = menu.menu ? FindItemByKey(*menu.menu, key) : nullptr;
  if (!item || item->action != MenuAction::kPerformSystemMenuCommand)
    return false;
  TLPerformSystemMenuCommand(*item);
  return true;
}

SystemMenu TLSystemMenuFor(MenuTarget& controller) {
  // The active controller supplies the contents while the asking one receives the activations. The
  // shared pointer keeps the active one alive while its menu is built.
  const std::shared_ptr<MenuTarget> active = TLActiveCandidateController();
  MenuTarget& source = active ? *active : controller;
  return TLCreateSystemMenu(productMenuForSystem(source, true), controller);
}

TLSystemMenuPresenter& TLSystemMenuPresenter::shared() {
  static TLSystemMenuPresenter* presenter = new TLSystemMenuPresenter();  // never released
  return *presenter;
}

void TLSystemMenuPresenter::track(const MenuPointer& system, const MenuPointer& product) {
  stop();
  if (presenting_)
    return;
  system_ = system;
  product_ = product;
}

void TLSystemMenuPresenter::showGroup(const MenuItem& item) {
  if (const auto* menu = std::get_if<MenuPointer>(&item.represented); menu && *menu)
    present(*menu);
}

void TLSystemMenuPresenter::present(const MenuPointer& menu) {
  const auto& popUp = TLMenuServices().popUpMenu;
  if (presenting_ || !popUp)
    return;
  stop();
  // Set before the call, so that a pop-up which ends before popUp returns can clear the flag; set
  // afterwards, it would stay true and block later pop-ups.
  presenting_ = true;
  popUp(menu, [] { TLSystemMenuPresenter::shared().presenting_ = false; });
}

void TLSystemMenuPresenter::stop() {
  system_.reset();
  product_.reset();
}

}  // namespace tolvane::frontend
