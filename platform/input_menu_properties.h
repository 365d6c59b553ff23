#pragma once

// The input menu as one plain model: the controller builds it afresh whenever it changes, and
// the server publishes it as the desktop's input-method properties. Item keys are unique in a
// menu; an activation names the item by its key.

#include <string>
#include <vector>

namespace tolvane::platform {

enum class InputMenuItemKind { kAction, kToggle, kRadio, kSeparator, kSubmenu };

struct InputMenuItem {
  std::string key;
  std::string label;
  std::string tooltip;
  InputMenuItemKind kind = InputMenuItemKind::kAction;
  bool checked = false;
  bool enabled = true;
  std::vector<InputMenuItem> children;  // kSubmenu only

  bool operator==(const InputMenuItem&) const = default;
};

struct InputMenu {
  std::vector<InputMenuItem> items;
  bool operator==(const InputMenu&) const = default;
};

// Every key of the menu, depth first; an item whose key repeats an earlier one is an error
// ("Input menu keys must be unique").
std::vector<std::string> InputMenuKeys(const InputMenu& menu);

}  // namespace tolvane::platform
