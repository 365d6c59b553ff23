// The manual names the menus and shortcuts as the program shows them.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "catalog/settings/shortcut_rules.h"
#include "frontend/menus/product_menu.h"
#include "menu_fixture.h"
#include "settings_window/model/shortcut_recording.h"

namespace tolvane::frontend::testing {
namespace {

// A file that cannot be opened is not reported here. The text is then empty, TableEntries finds no
// heading in it, and the tests fail at their check that the entries are not empty.
std::string ManualText() {
  std::ifstream file(std::string(TOLVANE_SOURCE_DIR) + "/resources/说明书.txt");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The first words of the indented table lines ("  name   description") of the section whose
// heading is `heading`, in order. Sections end at two empty lines.
std::vector<std::string> TableEntries(const std::string& manual, const std::string& heading) {
  // The heading must fill a whole line and have a line break before it, so the same words inside a
  // sentence do not start a section.
  const std::size_t start = manual.find("\n" + heading + "\n");
  if (start == std::string::npos)
    return {};
  // When no two empty lines follow, the search gives npos and the length exceeds what is left, so
  // substr takes the text up to its end.
  std::istringstream lines(manual.substr(start, manual.find("\n\n\n", start + 1) - start));
  // A row has exactly two spaces of indentation, one unbroken name, a gap of two or more spaces
  // and a description. Deeper indented continuation lines and names with a space inside are
  // skipped.
  static const std::regex row(R"(^  (\S+) {2,}\S.*$)");
  std::vector<std::string> entries;
  std::string line;
  std::smatch match;
  while (std::getline(lines, line)) {
    if (std::regex_match(line, match, row))
      entries.push_back(match[1]);
  }
  return entries;
}

void CollectTitles(const Menu& menu, std::set<std::string>& titles) {
  for (const MenuItem& item : menu.items) {
    titles.insert(item.title);
    if (item.submenu)
      CollectTitles(*item.submenu, titles);
  }
}

class ManualTest : public MenuTest {};

// No single scheme has to supply all the manual's entries, so they are looked up in the titles of
// the native and the Rime menu together. Order is checked only for the leading entries, which must
// equal the product menu's items without separators.
TEST_F(ManualTest, MenuEntriesAreTheProgramsInItsOrder) {
  catalog_->add("桐码单字");
  catalog_->add("Rime · 拼音", {.rime = true, .displayName = "Rime · 朙月拼音"});
  const std::vector<std::string> manual = TableEntries(ManualText(), "四、菜单");
  ASSERT_FALSE(manual.empty());

  controller_.scheme = "桐码单字";
  const MenuPointer native = candidateMenuWithSnapshot(controller_, nullptr);
  std::vector<std::string> topLevel;
  // Held by name: a range over a member of the returned temporary would outlive the menu.
  const MenuPointer product = productMenuForSystem(controller_, true);
  for (const MenuItem& item : product->items) {
    if (!item.separator)
      topLevel.push_back(item.title);
  }
  controller_.scheme = "Rime · 拼音";
  const MenuPointer rime = candidateMenuWithSnapshot(controller_, nullptr);
  std::set<std::string> titles;
  CollectTitles(*native, titles);
  CollectTitles(*rime, titles);
  for (const std::string& entry : manual)
    EXPECT_TRUE(titles.contains(entry))
        << "the manual names a menu entry the program lacks: " << entry;
  const std::vector<std::string> described(manual.begin(), manual.begin() + topLevel.size());
  EXPECT_EQ(described, topLevel) << "the manual lists the top of the menu in its order";
}

// The check runs both ways but not evenly: the manual may list a disabled default, yet it must
// list each enabled one.
TEST(ManualShortcutsTest, ShortcutsAreTheDefaultBindingsAsTheSettingsShowThem) {
  const std::vector<std::string> manual = TableEntries(ManualText(), "三、快捷键");
  std::set<std::string> labels;
  const catalog::SettingsDocument defaults = catalog::TLDefaultShortcuts();
  for (const auto& [action, binding] : defaults.items())
    labels.insert(settings_window::TLShortcutLabel(binding));
  ASSERT_FALSE(manual.empty());
  for (const std::string& label : manual)
    EXPECT_TRUE(labels.contains(label)) << label;
  for (const auto& [action, binding] : defaults.items()) {
    // A binding without the flag counts as disabled.
    if (!binding.value("enabled", false))
      continue;
    EXPECT_NE(std::find(manual.begin(), manual.end(), settings_window::TLShortcutLabel(binding)),
              manual.end())
        << "an enabled default shortcut is missing from the manual: " << action;
  }
}

}  // namespace
}  // namespace tolvane::frontend::testing
