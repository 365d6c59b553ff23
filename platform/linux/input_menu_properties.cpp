/*
 * Flattens an input menu into the list of its keys, each parent before its children, and throws
 * when a key comes twice.
 */
#include "platform/input_menu_properties.h"

#include <set>
#include <stdexcept>

namespace tolvane::platform {
namespace {

void collect(const std::vector<InputMenuItem>& items, std::vector<std::string>& keys,
             std::set<std::string>& seen) {
  for (const InputMenuItem& item : items) {
    // `seen` is shared by the whole recursion, so duplicates are found across levels.
    if (!seen.insert(item.key).second)
      throw std::invalid_argument("Input menu keys must be unique");
    keys.push_back(item.key);
    collect(item.children, keys, seen);
  }
}

}  // namespace

std::vector<std::string> InputMenuKeys(const InputMenu& menu) {
  std::vector<std::string> keys;
  std::set<std::string> seen;
  collect(menu.items, keys, seen);
  return keys;
}

}  // namespace tolvane::platform
