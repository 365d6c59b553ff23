/*
 * Builds and searches the menu tree. Items are first appended freely, with repeated or empty keys
 * allowed; FinishMenuTree then makes the keys unique and sets the parent links. Key lookup is
 * depth first and returns the first match, so it is unambiguous only after that step.
 */
#include "frontend/menus/menu_model.h"

#include <set>

namespace tolvane::frontend {

MenuPointer NewMenu(std::string title) {
  auto menu = std::make_shared<Menu>();
  menu->title = std::move(title);
  return menu;
}

MenuItem Separator() {
  MenuItem item;
  item.separator = true;
  return item;
}

MenuItem ActionItem(std::string title, MenuAction action, std::string key) {
  MenuItem item;
  item.title = std::move(title);
  item.action = action;
  item.key = std::move(key);
  return item;
}

MenuPointer AddSubmenu(Menu& menu, const std::string& title) {
  MenuItem item;
  item.title = title;
  item.key = "menu/" + title;
  item.submenu = NewMenu(title);
  // Copied before the item is moved into the list, which would leave item.submenu empty.
  MenuPointer submenu = item.submenu;
  menu.items.push_back(std::move(item));
  return submenu;
}

const MenuItem* ItemWithTitle(const Menu& menu, std::string_view title) {
  for (const MenuItem& item : menu.items) {
    if (item.title == title)
      return &item;
  }
  return nullptr;
}

const MenuItem* FindItemByKey(const Menu& menu, std::string_view key) {
  for (const MenuItem& item : menu.items) {
    if (item.key == key)
      return &item;
    if (item.submenu) {
      if (const MenuItem* found = FindItemByKey(*item.submenu, key))
        return found;
    }
  }
  return nullptr;
}

namespace {

// One `seen` set serves the whole recursion, so keys are unique across submenus too. The parent
// link is weak, as a strong one would form an ownership cycle.
void finish(const MenuPointer& menu, std::set<std::string>& seen) {
  for (MenuItem& item : menu->items) {
    const std::string base =
        !item.key.empty() ? item.key : (item.separator ? "separator" : "item/" + item.title);
    std::string key = base;
    // Tries suffixes from 2 until one is free: three separators become "separator", "separator#2"
    // and "separator#3".
    for (int n = 2; !seen.insert(key).second; ++n)
      key = base + "#" + std::to_string(n);
    item.key = key;
    if (item.submenu) {
      item.submenu->supermenu = menu;
      finish(item.submenu, seen);
    }
  }
}

}  // namespace

void FinishMenuTree(const MenuPointer& menu) {
  std::set<std::string> seen;
  finish(menu, seen);
}

void ForEachItem(Menu& menu, const std::function<void(MenuItem&)>& visit) {
  for (MenuItem& item : menu.items) {
    visit(item);
    if (item.submenu)
      ForEachItem(*item.submenu, visit);
  }
}

const std::string* RepresentedText(const MenuItem& item) {
  return std::get_if<std::string>(&item.represented);
}

}  // namespace tolvane::frontend
