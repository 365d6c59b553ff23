#pragma once

// The product menu as a plain model: items with a key, a title, a state, an enabled flag, the
// action they invoke and the object the action reads. Menus are built afresh whenever they are
// needed and shown by thin views (the desktop's input menu, our own pop-up menu); nothing here
// knows a window system. Automatic enabling does not exist: every item's flag is set explicitly.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tolvane::frontend {

class MenuTarget;
class TolvaneDocumentSession;
struct Menu;
struct MenuItem;

// The operations an item invokes on its target (the menu actions of the input controller).
enum class MenuAction {
  kNone,
  kChooseScheme,
  kOpenTablesFolder,
  kExportCurrentTable,
  kReloadCurrentTable,
  kAddUserWord,
  kChooseContextCharacterSet,
  kChooseRimeOption,
  kChooseBuiltinTheme,
  kChooseSkin,
  kOpenSkinDirectory,
  kRefreshSkins,
  kShowSkinResources,
  kChooseLayoutPreset,
  kShowSettings,
  kShowManual,
  kCopyCandidateImage,
  kPerformSystemMenuCommand,
  // Operations the controller offers, though no menu item invokes them.
  kSyncRimeUserData,
  kOpenRimeSyncDirectory,
  kRestartRime,
  kChooseFontSize,
  kToggleLayout,
  kRetryNativePreparation,
  kRefreshNativeSchemas,
  kImportNativeSchema,
  kUndoLearning,
  kDeleteRimeCandidateLearning,
};

// A switch of the current Rime schema: the choice, the session revision it was offered at and
// the session that offered it.
struct RimeSwitchChoice {
  std::string choice;
  std::uint64_t revision = 0;
  std::weak_ptr<TolvaneDocumentSession> session;
};

// A Rime candidate to unlearn: its index on the page the session drew at `revision`, and the
// session that drew it.
struct RimeCandidateDeletion {
  std::weak_ptr<TolvaneDocumentSession> session;
  std::size_t index = 0;
  std::uint64_t revision = 0;
};

using PngData = std::shared_ptr<const std::vector<std::uint8_t>>;
using MenuPointer = std::shared_ptr<Menu>;
using ProductItemPointer = std::shared_ptr<const MenuItem>;

// What an action reads from its item: a schema, skin or theme name; a layout number; a Rime
// switch or candidate to unlearn; the candidate-window picture; a product submenu (a group of
// the system menu); or the product item a system-menu item was copied from.
using RepresentedObject =
    std::variant<std::monostate, std::string, long, RimeSwitchChoice, RimeCandidateDeletion,
                 PngData, MenuPointer, ProductItemPointer>;

// Receives the highlight and close of a menu shown by a view that tracks the pointer; the skin
// preview implements it.
class MenuDelegate {
 public:
  virtual ~MenuDelegate() = default;
  virtual void menuWillOpen(Menu& menu) = 0;
  // `item` is null when nothing is highlighted any more.
  virtual void willHighlightItem(Menu& menu, const MenuItem* item) = 0;
  virtual void menuDidClose(Menu& menu) = 0;
};

struct MenuItem {
  std::string key;  // unique within the menu tree; an activation names the item by it
  std::string title;
  std::string toolTip;
  bool separator = false;
  bool on = false;
  bool enabled = true;
  MenuAction action = MenuAction::kNone;
  std::weak_ptr<MenuTarget> target;  // empty until the menu is targeted
  RepresentedObject represented;
  MenuPointer submenu;

  bool hasTarget() const { return !target.expired(); }
};

struct Menu : std::enable_shared_from_this<Menu> {
  std::string title;
  std::vector<MenuItem> items;
  double minimumWidth = 0;
  // Held by the menu; a later attachment replaces it.
  std::shared_ptr<MenuDelegate> delegate;
  // The menu this one is a submenu of, for the preview's placement next to the whole tree.
  std::weak_ptr<Menu> supermenu;
};

MenuPointer NewMenu(std::string title);
MenuItem Separator();
MenuItem ActionItem(std::string title, MenuAction action, std::string key);

// Appends an item titled `title` with no action and gives it a new submenu of the same title,
// which it returns.
MenuPointer AddSubmenu(Menu& menu, const std::string& title);

// The item with that title at the top level of `menu`, or null.
const MenuItem* ItemWithTitle(const Menu& menu, std::string_view title);
// The item with that key anywhere in the tree, or null.
const MenuItem* FindItemByKey(const Menu& menu, std::string_view key);

// Gives every item of the tree a key no other item has (separators and unnamed items get one
// from their kind; a repeated key gets a "#n" suffix) and links each submenu to its menu.
void FinishMenuTree(const MenuPointer& menu);

// Calls `visit` on every item of the tree, depth first.
void ForEachItem(Menu& menu, const std::function<void(MenuItem&)>& visit);

// The represented text, or null when the item represents something else.
const std::string* RepresentedText(const MenuItem& item);

}  // namespace tolvane::frontend
