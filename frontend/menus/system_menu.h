#pragma once

// The desktop's input menu, made from the product menu: every product submenu becomes a group
// whose one placeholder item opens the real submenu at the pointer (our own pop-up menu, where
// items can be highlighted); every other item is copied and, when chosen, performs its product
// item. The result is published as platform::InputMenu; an activation names the item's key.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/menus/menu_model.h"
#include "frontend/menus/menu_target.h"
#include "platform/input_menu_properties.h"

namespace tolvane::frontend {

struct SystemMenu {
  MenuPointer menu;     // items target the asking controller with kPerformSystemMenuCommand
  MenuPointer product;  // the product menu it was made from
};

// The flattened copy of `product`, its items targeted at `target`.
SystemMenu TLCreateSystemMenu(const MenuPointer& product, MenuTarget& target);

// The menu as the desktop shows it.
platform::InputMenu TLInputMenuFromSystemMenu(const Menu& menu);

// Performs the system-menu item: nothing unless it is enabled; a copied item performs its
// product item when that is enabled and targeted; a group opens its product submenu.
void TLPerformSystemMenuCommand(const MenuItem& item);
// As above for the item named `key`; false when the menu has no such item.
bool TLPerformSystemMenuCommand(const SystemMenu& menu, std::string_view key);

// The controller's `menu`: the product menu of the active controller (or `controller`), made
// into a system menu for `controller`, and handed to the presenter.
SystemMenu TLSystemMenuFor(MenuTarget& controller);

// Opens product submenus for the desktop's input menu. The desktop offers no view of its menu
// windows here, so tracking only keeps the latest menus; groups open through showGroup.
class TLSystemMenuPresenter {
 public:
  static TLSystemMenuPresenter& shared();

  void track(const MenuPointer& system, const MenuPointer& product);
  // Opens the product submenu a group item represents, at the pointer.
  void showGroup(const MenuItem& item);
  // Shows `menu` through the configured pop-up; ignored while one is shown.
  void present(const MenuPointer& menu);
  void stop();

  bool presenting() const { return presenting_; }
  const MenuPointer& trackedProduct() const { return product_; }

 private:
  MenuPointer system_;
  MenuPointer product_;
  bool presenting_ = false;
};

}  // namespace tolvane::frontend
