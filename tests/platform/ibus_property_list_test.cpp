/*
 * Checks how an InputMenu turns into the property list that IBus shows. One test builds a menu
 * with each kind of item it covers, converts it and reads the result back by index through IBus's
 * getters, first the top level, then the submenu. The other expects the conversion to throw.
 * Properties read from a list are borrowed from it, so only the list itself is released.
 */
#include "platform/linux/ibus/ibus_property_list.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace tolvane::platform {
namespace {

// A new IBus object starts with a floating reference; sinking it makes this holder the owner, also
// when an assertion leaves the test early. A copy would release the same reference twice, hence
// none is allowed.
struct SinkedList {
  explicit SinkedList(IBusPropList* made) : list(made) { g_object_ref_sink(list); }
  ~SinkedList() { g_object_unref(list); }
  SinkedList(const SinkedList&) = delete;
  SinkedList& operator=(const SinkedList&) = delete;
  IBusPropList* list;
};

TEST(IBusPropertyList, ItemsBecomePropertiesWithTheirKindStateAndChildren) {
  // Of each item's two flags, the first becomes the property's state and the second its
  // sensitivity: "schema.sentence", with false and false, is unchecked and greyed out.
  const InputMenu menu{{
      {"schema",
       "方案",
       "选择方案",
       InputMenuItemKind::kSubmenu,
       false,
       true,
       {{"schema.table", "桐码单字", "", InputMenuItemKind::kRadio, true, true, {}},
        {"schema.sentence", "桐整句", "", InputMenuItemKind::kRadio, false, false, {}}}},
      {"sep", "", "", InputMenuItemKind::kSeparator, false, true, {}},
      {"english", "英文", "", InputMenuItemKind::kToggle, true, true, {}},
      {"settings", "设置…", "", InputMenuItemKind::kAction, false, true, {}},
  }};
  SinkedList properties(linux_ibus::PropertyListForMenu(menu));
  struct Expected {
    guint index;
    const char* key;
    IBusPropType type;
    IBusPropState state;
  };
  const Expected top[] = {{0, "schema", PROP_TYPE_MENU, PROP_STATE_UNCHECKED},
                          {1, "sep", PROP_TYPE_SEPARATOR, PROP_STATE_UNCHECKED},
                          {2, "english", PROP_TYPE_TOGGLE, PROP_STATE_CHECKED},
                          {3, "settings", PROP_TYPE_NORMAL, PROP_STATE_UNCHECKED}};
  for (const Expected& e : top) {
    IBusProperty* property = ibus_prop_list_get(properties.list, e.index);
    // Stops the test here, as the getters below need a real property.
    ASSERT_NE(property, nullptr) << e.key;
    EXPECT_STREQ(ibus_property_get_key(property), e.key);
    EXPECT_EQ(ibus_property_get_prop_type(property), e.type) << e.key;
    EXPECT_EQ(ibus_property_get_state(property), e.state) << e.key;
  }
  // Four items give indexes 0 to 3, so null at 4 shows that the submenu's children were not added
  // to the top level.
  EXPECT_EQ(ibus_prop_list_get(properties.list, 4), nullptr);

  IBusProperty* schema = ibus_prop_list_get(properties.list, 0);
  EXPECT_STREQ(ibus_text_get_text(ibus_property_get_label(schema)), "方案");
  EXPECT_STREQ(ibus_text_get_text(ibus_property_get_tooltip(schema)), "选择方案");
  IBusPropList* children = ibus_property_get_sub_props(schema);
  ASSERT_NE(children, nullptr);
  IBusProperty* sentence = ibus_prop_list_get(children, 1);
  ASSERT_NE(sentence, nullptr);
  EXPECT_STREQ(ibus_property_get_key(sentence), "schema.sentence");
  EXPECT_EQ(ibus_property_get_prop_type(sentence), PROP_TYPE_RADIO);
  EXPECT_FALSE(ibus_property_get_sensitive(sentence));
  EXPECT_EQ(ibus_property_get_state(ibus_prop_list_get(children, 0)), PROP_STATE_CHECKED);
}

// The labels "A" and "B" differ, but both items have the key "a", and the key is all that IBus
// passes back when a property is activated.
TEST(IBusPropertyList, RefusesAMenuWhoseItemsCannotBeToldApart) {
  const InputMenu menu{{{"a", "A", "", InputMenuItemKind::kAction, false, true, {}},
                        {"a", "B", "", InputMenuItemKind::kAction, false, true, {}}}};
  EXPECT_THROW(linux_ibus::PropertyListForMenu(menu), std::invalid_argument);
}

}  // namespace
}  // namespace tolvane::platform
