/*
 * Assembles a menu tree from the controller's session state and the catalog's lists and settings.
 * productMenuForSystem refreshes the Rime sources, adds the scheme, table and skin sections, and
 * finally assigns targets and finishes the tree. candidateMenuWithSnapshot builds on that result
 * and repeats the last two steps for the items it puts on top. The skin section also gets preview
 * delegates, whose live callback leads back to a controller.
 */
#include "frontend/menus/product_menu.h"

#include "catalog/schema_catalog/option_values.h"
#include "frontend/menus/candidate_layout_number.h"
#include "frontend/menus/menu_environment.h"
#include "frontend/menus/skin_menu_preview.h"
#include "frontend/session/document_session.h"

namespace tolvane::frontend {
namespace {

constexpr char kPreparedOnDemand[] = "（首次使用时准备）";
constexpr char kNotDeployed[] = "（未部署）";
constexpr char kSentenceUnavailable[] = "（整句扩展不可用）";
constexpr char kSentenceUnavailableHint[] = "当前整句方案不可用，请选择其他方案";

// Enabling needs both sides: a scheme that is ready, or a Rime schema that can be prepared, and a
// session that can take the choice. The title may be a display name with a suffix, so the key and
// the represented value keep the catalog name.
MenuItem schemeItem(MenuTarget& controller, MenuCatalog& catalog, const std::string& name,
                    bool sessionUsable) {
  const bool rime = catalog.isRime(name);
  const std::string display = rime ? catalog.rimeSchemaDisplayName(name) : name;
  MenuItem item = ActionItem(display, MenuAction::kChooseScheme, "scheme/" + name);
  item.represented = name;
  item.on = name == controller.schemeName();
  const bool canPrepare = rime && catalog.rimeSchemaCanPrepare(name);
  item.enabled = (catalog.isReady(name) || canPrepare) && sessionUsable;
  item.toolTip = catalog.preparationStatus(name);
  // Waits for rimeReady, so no schema is labelled before the catalog reports Rime as ready. An
  // unavailable schema that can be prepared keeps its enabled state and only gains the suffix.
  if (rime && catalog.rimeReady() && !catalog.rimeSchemaAvailable(name))
    item.title = display + (canPrepare ? kPreparedOnDemand : kNotDeployed);
  return item;
}

void addSchemeMenu(MenuTarget& controller, MenuCatalog& catalog, Menu& menu) {
  const MenuPointer schemes = AddSubmenu(menu, kSchemeMenuTitle);
  const MenuSessionState session = controller.sessionState();
  // Computed once for the whole list: an inactive document or a blocked session disables every
  // scheme.
  const bool sessionUsable = controller.documentActive() && session.active && !session.blocked;
  const bool modelAvailable = catalog.sentenceModelAvailable();
  for (const std::string& name : catalog.names()) {
    MenuItem item = schemeItem(controller, catalog, name, sessionUsable);
    const bool unavailableSentence =
        !catalog.isRime(name) && catalog.usesSentenceEngine(name) && !modelAvailable;
    // Overrides what schemeItem decided, since a table scheme may count as ready there while the
    // sentence model it relies on is absent.
    if (unavailableSentence) {
      item.title = name + kSentenceUnavailable;
      item.enabled = false;
    }
    schemes->items.push_back(std::move(item));
    // The hint goes directly below the affected scheme, and only when that is the catalog's
    // selected one. The check mark follows the controller's scheme name instead, so the two need
    // not coincide.
    if (unavailableSentence && name == catalog.selectedName()) {
      MenuItem hint = ActionItem(kSentenceUnavailableHint, MenuAction::kNone, "scheme-hint");
      hint.enabled = false;
      schemes->items.push_back(std::move(hint));
    }
  }
}

void addCharacterSetMenu(MenuTarget& controller, MenuCatalog& catalog, Menu& menu) {
  const MenuPointer sets = AddSubmenu(menu, kCharacterSetMenuTitle);
  // Sentence and ordinary input keep separate settings, so the same two titles can show a
  // different check mark depending on the session.
  const char* key =
      controller.sessionState().sentence ? "sentenceCharacterSet" : "ordinaryCharacterSet";
  const std::string current = catalog::OptionText(catalog.inputOptions(), key);
  for (const char* title : {kCommonCharactersName, kAllCharactersName}) {
    MenuItem item =
        ActionItem(title, MenuAction::kChooseContextCharacterSet, std::string("charset/") + title);
    // Carries the scheme the choice applies to, not the chosen set; the set is found in the title
    // and the key.
    item.represented = controller.schemeName();
    item.on = current == title;
    sets->items.push_back(std::move(item));
  }
}

// Three shapes result. Without a scheme there are the folder command and a disabled reload; a Rime
// schema adds its switches submenu; a table scheme adds export, add-word and the character sets.
void addTableCommands(MenuTarget& controller, MenuCatalog& catalog, Menu& menu) {
  const std::string& name = controller.schemeName();
  const bool rime = !name.empty() && catalog.isRime(name);
  menu.items.push_back(ActionItem("码表文件夹", MenuAction::kOpenTablesFolder, "tables-folder"));
  if (!name.empty() && !rime) {
    MenuItem exportItem = ActionItem("导出码表", MenuAction::kExportCurrentTable, "export-table");
    exportItem.enabled = !controller.menuTasks().exportingTable && catalog.hasLexicon(name);
    menu.items.push_back(std::move(exportItem));
  }
  MenuItem reload = ActionItem("重载码表", MenuAction::kReloadCurrentTable, "reload-table");
  reload.represented = name;
  // Preparation blocks the reload of a table scheme only; a Rime schema can be reloaded at any
  // time.
  reload.enabled = !name.empty() && (rime || !catalog.isPreparing(name));
  menu.items.push_back(std::move(reload));
  if (name.empty())
    return;
  if (rime) {
    controller.populateRimeSwitches(*AddSubmenu(menu, kRimeSwitchesMenuTitle));
    return;
  }
  menu.items.push_back(ActionItem("加词", MenuAction::kAddUserWord, "add-word"));
  addCharacterSetMenu(controller, catalog, menu);
}

void addThemeMenu(MenuCatalog& catalog, Menu& menu) {
  const MenuPointer themes = AddSubmenu(menu, kBuiltinThemeMenuTitle);
  const std::string theme = catalog::OptionText(catalog.inputOptions(), "builtinTheme");
  // A skin takes precedence over the theme: while a skin name is set, no theme is checked, even
  // though the builtinTheme option still holds one.
  const bool noSkin = catalog.skinName().empty();
  for (const std::string& name : catalog.builtinThemeNames()) {
    MenuItem item = ActionItem(name, MenuAction::kChooseBuiltinTheme, "theme/" + name);
    item.represented = name;
    item.on = noSkin && theme == name;
    themes->items.push_back(std::move(item));
  }
}

void addLayoutMenu(MenuCatalog& catalog, Menu& menu) {
  const MenuPointer layouts = AddSubmenu(menu, kLayoutMenuTitle);
  const unsigned current = TLCandidateLayoutNumber(catalog.vertical(), catalog.inputOptions());
  for (long preset = 1; preset <= kLayoutPresetCount; ++preset) {
    MenuItem item = ActionItem(TLCandidateLayoutTitle(preset), MenuAction::kChooseLayoutPreset,
                               "layout/" + std::to_string(preset));
    // Holds the preset number, counted from 1, rather than text.
    item.represented = preset;
    item.on = current == static_cast<unsigned>(preset);
    layouts->items.push_back(std::move(item));
  }
}

// The candidate window of the active document previews for the desktop's menu when this
// controller's document is not active; the context menu previews in its own window only.
LivePreview livePreviewFor(MenuTarget& controller, bool allowSample) {
  std::shared_ptr<MenuTarget> active = TLActiveCandidateController();
  // The target is settled when the menu is built, not when an item is highlighted. If it has gone
  // by then, the callback counts as not shown.
  std::weak_ptr<MenuTarget> target = allowSample && !controller.documentActive() && active
                                         ? std::weak_ptr<MenuTarget>(active)
                                         : controller.menuTargetHandle();
  return [target, allowSample](const TLSkinMenuPreview* preview,
                               const std::optional<std::string>& name, bool builtin,
                               skin::PreparedSkinPointer prepared) {
    const std::shared_ptr<MenuTarget> live = target.lock();
    const bool shown = live && live->previewFromMenu(preview, name, builtin, std::move(prepared));
    // The result tells the preview whether to skip its sample window. With allowSample false it is
    // true even if nothing was shown, which keeps the sample from appearing.
    return shown || !allowSample;
  };
}

void attachPreviews(MenuTarget& controller, MenuCatalog& catalog, Menu& skins, bool allowSample) {
  catalog::InputOptions options = catalog.inputOptions();
  // The options must be an object before a key can be set on them below.
  if (!options.is_object())
    options = catalog::InputOptions::object();
  options["showAnnotations"] = catalog.showAnnotations();
  const LivePreview live = livePreviewFor(controller, allowSample);
  // Captures the catalog by reference, so the catalog must outlive the previews that keep this
  // resolver.
  SkinResolver resolver = [&catalog](const std::string& name) { return catalog.skinURL(name); };
  const std::vector<std::string> fonts = catalog.fontSequence();
  TLAttachSkinMenuPreview(skins, false, fonts, catalog.fontSize(), catalog.vertical(), options,
                          resolver, live);
  // The call above has already descended into the themes submenu and treated its names as skins.
  // This second call replaces that delegate with a built-in one, which needs no resolver, so it
  // has to come after.
  const MenuItem* themes = ItemWithTitle(skins, kBuiltinThemeMenuTitle);
  if (themes && themes->submenu)
    TLAttachSkinMenuPreview(*themes->submenu, true, fonts, catalog.fontSize(), catalog.vertical(),
                            options, nullptr, live);
}

}  // namespace

void populateSkinMenu(MenuTarget& controller, Menu& menu, bool allowSample) {
  MenuCatalog& catalog = TLMenuCatalog();
  addThemeMenu(catalog, menu);
  menu.items.push_back(Separator());
  for (MenuItem& item :
       TLBuildSkinMenu(catalog.skinFiles(), catalog.skinName(), MenuAction::kChooseSkin))
    menu.items.push_back(std::move(item));
  // With no skins listed, the last item is still the separator pushed above, and a second one
  // would double it. That separator also means back() has an item to read.
  if (!menu.items.back().separator)
    menu.items.push_back(Separator());
  menu.items.push_back(ActionItem("打开皮肤目录", MenuAction::kOpenSkinDirectory, "skin-folder"));
  menu.items.push_back(ActionItem("刷新皮肤列表", MenuAction::kRefreshSkins, "refresh-skins"));
  menu.items.push_back(
      ActionItem("获取更多皮肤...", MenuAction::kShowSkinResources, "skin-resources"));
  // Runs before the layout submenu is added, so the layouts get no preview delegate.
  attachPreviews(controller, catalog, menu, allowSample);
  menu.items.push_back(Separator());
  addLayoutMenu(catalog, menu);
}

MenuPointer productMenuForSystem(MenuTarget& controller, bool allowSample) {
  MenuCatalog& catalog = TLMenuCatalog();
  // Comes before any section reads the catalog, so that the scheme list reflects the refreshed
  // sources.
  catalog.refreshRimeSources();
  MenuPointer menu = NewMenu(kProductMenuTitle);
  addSchemeMenu(controller, catalog, *menu);
  addTableCommands(controller, catalog, *menu);
  menu->items.push_back(Separator());
  const MenuPointer skins = AddSubmenu(*menu, kSkinMenuTitle);
  populateSkinMenu(controller, *skins, allowSample);
  menu->items.push_back(ActionItem("设置", MenuAction::kShowSettings, "settings"));
  menu->items.push_back(ActionItem("说明书", MenuAction::kShowManual, "manual"));
  targetContextMenu(controller, *menu);
  FinishMenuTree(menu);
  return menu;
}

MenuPointer candidateMenuWithSnapshot(MenuTarget& controller, PngData png) {
  MenuPointer menu = productMenuForSystem(controller, false);
  MenuItem copy =
      ActionItem(kCopyCandidateTitle, MenuAction::kCopyCandidateImage, "copy-candidate-window");
  // Reads the picture before the next statement moves it into the item.
  copy.enabled = png && !png->empty();
  copy.represented = std::move(png);
  MenuItem separator = Separator();
  separator.key = "separator/copy";
  // Both insertions go to the front, so the separator is inserted first and ends up below the copy
  // item.
  menu->items.insert(menu->items.begin(), std::move(separator));
  menu->items.insert(menu->items.begin(), std::move(copy));
  // The product items already have their targets and keep them; this pass is for the new copy
  // item.
  targetContextMenu(controller, *menu);
  FinishMenuTree(menu);
  return menu;
}

void targetContextMenu(MenuTarget& controller, Menu& menu) {
  // Items hold the controller weakly, so an open or cached menu doesn't extend its life.
  const std::weak_ptr<MenuTarget> handle = controller.menuTargetHandle();
  ForEachItem(menu, [&handle](MenuItem& item) {
    if (item.action != MenuAction::kNone && !item.hasTarget())
      item.target = handle;
  });
}

}  // namespace tolvane::frontend
