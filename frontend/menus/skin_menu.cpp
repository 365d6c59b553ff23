/*
 * Turns a flat list of stored skin names into nested menu entries. TLBuildSkinMenu passes over the
 * list twice, once per group, and addGroup filters each name through listablePath, walks its
 * folders and appends the skin at the deepest level.
 */
#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string_view>

#include "frontend/menus/product_menu.h"

namespace tolvane::frontend {
namespace {

// Empty pieces are dropped, so "a//b/" yields "a" and "b". When no slash is left, end becomes the
// size and the next start lies past it, ending the loop.
std::vector<std::string> pathComponents(const std::string& path) {
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (end > start)
      components.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

bool hasSkinExtension(const std::string& file) {
  const std::size_t dot = file.rfind('.');
  if (dot == std::string::npos)
    return false;
  std::string extension = file.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == "ssf";
}

// The components of a listable relative path, or nothing.
std::optional<std::vector<std::string>> listablePath(const std::string& relative) {
  if (relative.empty() || relative.front() == '/')
    return std::nullopt;
  std::vector<std::string> components = pathComponents(relative);
  if (components.empty() || !hasSkinExtension(components.back()))
    return std::nullopt;
  for (const std::string& component : components) {
    // Components are never empty here, so front() is valid. The test also rejects "." and "..".
    if (component.front() == '.')
      return std::nullopt;
  }
  return components;
}

MenuItem skinItem(const std::string& name, const std::string& file, const std::string& current,
                  MenuAction action) {
  // Only the title loses the extension. The key and the represented value keep the full stored
  // name, including a user prefix.
  MenuItem item = ActionItem(file.substr(0, file.rfind('.')), action, "skin/" + name);
  item.represented = name;
  item.toolTip = name;
  item.on = name == current;
  return item;
}

// One pass over the names of a group: folders become submenus shared by the skins below them.
void addGroup(const std::vector<std::string>& names, bool user, const std::string& current,
              MenuAction action, std::vector<MenuItem>& entries) {
  // Keyed by the path so far and local to one group, so "a/x/" and "b/x/" stay separate, and a
  // built-in folder never merges with a user folder of the same name.
  std::map<std::string, MenuPointer> folders;
  for (const std::string& name : names) {
    const bool userName = name.starts_with(kUserSkinPrefix);
    if (userName != user)
      continue;
    const auto components =
        listablePath(user ? name.substr(std::string_view(kUserSkinPrefix).size()) : name);
    if (!components)
      continue;
    std::vector<MenuItem>* level = &entries;
    std::string folder;
    for (std::size_t i = 0; i + 1 < components->size(); ++i) {
      folder += (*components)[i] + "/";
      // Creates an empty slot for a folder seen for the first time; filling it through this
      // reference lets later skins find the same submenu.
      MenuPointer& submenu = folders[folder];
      if (!submenu) {
        MenuItem item;
        item.title = (*components)[i];
        item.key = std::string("skin-folder/") + (user ? kUserSkinPrefix : "") + folder;
        item.submenu = submenu = NewMenu((*components)[i]);
        level->push_back(std::move(item));
      }
      // Points into the shared Menu object, not into the item that was pushed, so growth of the
      // parent's vector leaves it valid.
      level = &submenu->items;
    }
    level->push_back(skinItem(name, components->back(), current, action));
  }
}

}  // namespace

std::vector<MenuItem> TLBuildSkinMenu(const std::vector<std::string>& names,
                                      const std::string& currentName, MenuAction action) {
  std::vector<MenuItem> entries;
  addGroup(names, false, currentName, action, entries);
  addGroup(names, true, currentName, action, entries);
  return entries;
}

}  // namespace tolvane::frontend
