/*
 * Turns an input menu into a tree of IBus properties. The keys are checked first, then a recursive
 * walk builds one list per menu level, making a submenu's list before the property that holds it.
 */
#include "platform/linux/ibus/ibus_property_list.h"

namespace tolvane::platform::linux_ibus {
namespace {

IBusPropType propertyType(InputMenuItemKind kind) {
  switch (kind) {
    case InputMenuItemKind::kToggle:
      return PROP_TYPE_TOGGLE;
    case InputMenuItemKind::kRadio:
      return PROP_TYPE_RADIO;
    case InputMenuItemKind::kSeparator:
      return PROP_TYPE_SEPARATOR;
    case InputMenuItemKind::kSubmenu:
      return PROP_TYPE_MENU;
    // Plain actions leave the switch for the final return. With no default label, a compiler can
    // warn when a new kind is added without a case here.
    case InputMenuItemKind::kAction:
      break;
  }
  return PROP_TYPE_NORMAL;
}

IBusPropList* propertyList(const std::vector<InputMenuItem>& items) {
  IBusPropList* list = ibus_prop_list_new();
  for (const InputMenuItem& item : items) {
    IBusPropList* children =
        item.kind == InputMenuItemKind::kSubmenu ? propertyList(item.children) : nullptr;
    IBusProperty* property = ibus_property_new(
        item.key.c_str(), propertyType(item.kind), ibus_text_new_from_string(item.label.c_str()),
        nullptr, ibus_text_new_from_string(item.tooltip.c_str()), item.enabled, TRUE,
        item.checked ? PROP_STATE_CHECKED : PROP_STATE_UNCHECKED, children);
    ibus_prop_list_append(list, property);
  }
  return list;
}

}  // namespace

IBusPropList* PropertyListForMenu(const InputMenu& menu) {
  InputMenuKeys(menu);  // refuses a menu whose activations could not be told apart
  return propertyList(menu.items);
}

}  // namespace tolvane::platform::linux_ibus
