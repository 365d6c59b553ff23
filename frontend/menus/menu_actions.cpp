/*
 * Routes a chosen item's action through three switches in turn until one claims it, then runs a
 * small handler. Many handlers end in a settings commit followed by a repaint, others in a call to
 * a desktop service that may not be connected. The menu was built before the choice was made, so
 * names and sessions it carries are compared with the current ones where they matter. Exports and
 * pop-up menus finish later, through callbacks that hold the controller weakly.
 */
#include "frontend/menus/menu_actions.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "frontend/menus/candidate_layout_number.h"
#include "frontend/menus/menu_environment.h"
#include "frontend/menus/native_schema_import.h"
#include "frontend/menus/product_menu.h"
#include "frontend/menus/selected_word.h"
#include "frontend/menus/system_menu.h"

namespace tolvane::frontend {
namespace {

constexpr char kRetryLater[] = "请稍后重试。";

void beep() {
  if (TLMenuServices().beep)
    TLMenuServices().beep();
}

void alert(const std::string& message, const std::string& informative) {
  if (TLMenuServices().alert)
    TLMenuServices().alert(message, informative);
}

void showFolder(const char* action) {
  if (TLMenuServices().showDesktopFolder)
    TLMenuServices().showDesktopFolder(action);
}

void call(const std::function<void()>& service) {
  if (service)
    service();
}

// Gives an empty string both for an item without text and for one whose text is empty; a caller
// that must tell these apart uses RepresentedText.
std::string represented(const MenuItem& item) {
  const std::string* text = RepresentedText(item);
  return text ? *text : std::string();
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Commits `changes`; on failure an alert titled `failure` unless it is empty. True on success.
bool commit(const catalog::SettingsDocument& changes, const char* failure) {
  platform::Error error;
  if (TLMenuCatalog().commitChanges(changes, &error))
    return true;
  // A null `failure` keeps the refusal quiet here and leaves it to the caller to beep or ignore
  // it. An error without a message falls back to the retry hint.
  if (failure)
    alert(failure, error.message.empty() ? kRetryLater : error.message);
  return false;
}

// Shared by the layout items and the middle-button cycle. The panel is repainted only after a
// successful commit; a preset that yields null settings ends without a beep or alert.
void commitLayout(MenuTarget& controller, long preset) {
  const catalog::SettingsDocument changes = TLCandidateLayoutSettings(preset);
  if (changes.is_null())
    return;
  if (commit(changes, "候选布局未保存"))
    controller.refreshPanel();
}

void chooseContextCharacterSet(MenuTarget& controller, const MenuItem& item) {
  const std::string& name = controller.schemeName();
  if (name.empty() || represented(item) != name || TLMenuCatalog().isRime(name))
    return;
  // Sentence and ordinary input keep separate settings. The item's title is itself the stored
  // value, so rewording a title in the menu also changes what is saved.
  const char* key =
      controller.sessionState().sentence ? "sentenceCharacterSet" : "ordinaryCharacterSet";
  if (!commit({{key, item.title}}, nullptr))
    beep();
}

// Clears the running flag before reporting, on success and failure alike; otherwise the next
// export would be refused. With the controller gone there is no flag left to clear, but the
// outcome is still reported.
void finishExport(const std::weak_ptr<MenuTarget>& handle, const std::filesystem::path& file,
                  const std::optional<platform::Error>& error) {
  if (const std::shared_ptr<MenuTarget> controller = handle.lock())
    controller->menuTasks().exportingTable = false;
  if (error) {
    alert("码表导出失败", error->message);
  } else if (TLMenuServices().revealFile) {
    TLMenuServices().revealFile(file);
  }
}

void exportCurrentTable(MenuTarget& controller) {
  // Copied, not referenced: the callbacks below capture the name and may run after the controller
  // has moved to another schema.
  const std::string name = controller.schemeName();
  if (controller.menuTasks().exportingTable || name.empty() || TLMenuCatalog().isRime(name) ||
      !TLMenuServices().chooseSaveFile)
    return;
  std::weak_ptr<MenuTarget> handle = controller.menuTargetHandle();
  TLMenuServices().chooseSaveFile(
      name + "-完整码表.txt",
      "导出完整原生码表，包含已应用的用户调整和候选顺序；不包含模型、拆分注释或整句学习记录。",
      [handle, name](std::optional<std::filesystem::path> file) {
        const std::shared_ptr<MenuTarget> owner = handle.lock();
        if (!file || !owner)
          return;
        MenuCatalog& catalog = TLMenuCatalog();
        // The state is checked again because it may have changed while the dialog was open: if it
        // opened for schema A and the controller or the catalog now has B, or another export has
        // started, the file is not written.
        if (owner->schemeName() != name || catalog.selectedName() != name ||
            owner->menuTasks().exportingTable) {
          beep();
          return;
        }
        // Set before the call, so that even a completion that ran at once would find the flag to
        // clear; set afterwards, it could stay true and block later exports.
        owner->menuTasks().exportingTable = true;
        catalog.exportTable(name, *file,
                            [handle, path = *file](const std::optional<platform::Error>& error) {
                              finishExport(handle, path, error);
                            });
      });
}

void redeployRime(MenuTarget& controller) {
  MenuCatalog& catalog = TLMenuCatalog();
  std::string error;
  // The catalog's own error is preferred; when it leaves none, the engine status explains the
  // refusal. The panel is repainted in either case.
  if (!catalog.redeployRime(&error, controller.schemeName()))
    alert("暂时无法重新部署 Rime", error.empty() ? catalog.rimeStatus() : error);
  controller.refreshPanel();
}

// A refused Rime maintenance alerts with its reason, else the engine's status; then repaints.
void maintainRime(MenuTarget& controller, const char* failure,
                  bool (MenuCatalog::*operation)(std::string*)) {
  MenuCatalog& catalog = TLMenuCatalog();
  std::string error;
  if (!(catalog.*operation)(&error))
    alert(failure, error.empty() ? catalog.rimeStatus() : error);
  controller.refreshPanel();
}

void openRimeSyncDirectory() {
  const std::optional<std::filesystem::path> folder = TLMenuCatalog().rimeUserSyncDirectory();
  std::error_code missing;
  // The error_code overload does not throw: a missing or unreadable path counts as no directory
  // and leads to the alert below.
  if (folder && std::filesystem::is_directory(*folder, missing)) {
    if (TLMenuServices().openFolder)
      TLMenuServices().openFolder(*folder);
    return;
  }
  alert("同步目录尚不可用",
        "请先完成用户词典同步。此目录由 librime 管理，空词典可能没有导出文件。");
}

void chooseFontSize(MenuTarget& controller, const MenuItem& item) {
  const long* size = std::get_if<long>(&item.represented);
  // Anything but a long in the item leaves the settings alone, and the repaint follows a stored
  // size, not a refused one.
  if (size && commit({{"fontSize", *size}}, nullptr))
    controller.refreshPanel();
}

void toggleLayout(MenuTarget& controller) {
  if (commit({{"vertical", !TLMenuCatalog().vertical()}}, nullptr))
    controller.refreshPanel();
}

void retryNativePreparation(const MenuItem& item) {
  if (!TLMenuCatalog().retryPreparation(represented(item)))
    beep();
}

void undoLearning(MenuTarget& controller) {
  controller.undoLastLearning([](const std::string& message) { alert("整句学习", message); });
}

// Unlearns the candidate only while the window still shows the Rime session that offered it.
void deleteRimeCandidateLearning(MenuTarget& controller, const MenuItem& item) {
  const auto* deletion = std::get_if<RimeCandidateDeletion>(&item.represented);
  // Index and revision mean something only for the session that drew the page: index 2 in another
  // session would be a different candidate.
  if (!deletion || !controller.candidatePanelVisible() ||
      !controller.isInstalledRimeSession(deletion->session)) {
    beep();
    return;
  }
  controller.cancelRecentSwitch();
  controller.cancelModifierGesture();
  controller.resetCandidateWheel();
  if (!controller.requestRimeCandidateDeletion(deletion->index, deletion->revision))
    beep();
  controller.refreshPanel();
}

void reloadCurrentTable(MenuTarget& controller, const MenuItem& item) {
  MenuCatalog& catalog = TLMenuCatalog();
  const std::string& name = controller.schemeName();
  // Three names must agree: the one the item was built for, the controller's and the catalog's
  // selection. If the item says A and either of the others now says B, nothing is reloaded.
  if (name.empty() || represented(item) != name || catalog.selectedName() != name) {
    beep();
    return;
  }
  if (catalog.isRime(name)) {
    redeployRime(controller);
    return;
  }
  if (!catalog.retryPreparation(name))
    beep();
  controller.refreshPanel();
}

void addUserWord(MenuTarget& controller) {
  const std::string& name = controller.schemeName();
  if (name.empty() || TLMenuCatalog().isRime(name)) {
    beep();
    return;
  }
  const MenuSessionState session = controller.sessionState();
  std::optional<std::u16string> word;
  // The selection is read only while nothing is being typed; the client test comes last and guards
  // the dereference on the next line. Otherwise the window opens without a word but still gets the
  // recent commits.
  if (session.active && session.raw.empty() && !session.blocked && controller.documentClient())
    word = TLSelectedWord(*controller.documentClient());
  if (TLMenuServices().showAddWordWithText)
    TLMenuServices().showAddWordWithText(name, word, session.recentCommittedText);
}

void chooseBuiltinTheme(MenuTarget& controller, const MenuItem& item) {
  const std::string name = represented(item);
  if (!contains(TLMenuCatalog().builtinThemeNames(), name))
    return;
  if (commit({{"skin", ""}, {"builtinTheme", name}}, "主题未保存"))
    controller.refreshPanel();
}

void chooseSkin(MenuTarget& controller, const MenuItem& item) {
  const std::string name = represented(item);
  // An empty name skips the lookup and is committed as it is; a named skin must still be in the
  // library.
  if (!name.empty() && !contains(TLMenuCatalog().skinFiles(), name))
    return;
  if (commit({{"skin", name}}, nullptr))
    controller.refreshPanel();
}

void copyCandidateImage(const MenuItem& item) {
  const auto* png = std::get_if<PngData>(&item.represented);
  // The order matters: the item must hold a picture, then the shared pointer must be set, before
  // its bytes can be examined.
  if (!png || !*png || (*png)->empty())
    return;
  if (!TLMenuServices().copyPng || !TLMenuServices().copyPng(*png))
    beep();
}

void chooseLayoutPreset(MenuTarget& controller, const MenuItem& item) {
  if (const long* preset = std::get_if<long>(&item.represented))
    commitLayout(controller, *preset);
}

void chooseRimeOption(MenuTarget& controller, const MenuItem& item) {
  if (const auto* choice = std::get_if<RimeSwitchChoice>(&item.represented))
    controller.chooseRimeOption(*choice);
}

// The actions on schemas, tables and the user's words; false for an action of another group.
bool performSchemaAction(MenuTarget& controller, const MenuItem& item) {
  // True means that the action belongs to this group, even if its handler refused it. kNone is
  // claimed here so that it goes no further.
  switch (item.action) {
    case MenuAction::kNone:
      return true;
    case MenuAction::kChooseScheme:
      if (const std::string* name = RepresentedText(item))
        controller.chooseScheme(*name);
      return true;
    case MenuAction::kOpenTablesFolder:
      showFolder("tables-folder");
      return true;
    case MenuAction::kExportCurrentTable:
      exportCurrentTable(controller);
      return true;
    case MenuAction::kReloadCurrentTable:
      reloadCurrentTable(controller, item);
      return true;
    case MenuAction::kAddUserWord:
      addUserWord(controller);
      return true;
    case MenuAction::kChooseContextCharacterSet:
      chooseContextCharacterSet(controller, item);
      return true;
    case MenuAction::kRetryNativePreparation:
      retryNativePreparation(item);
      return true;
    case MenuAction::kRefreshNativeSchemas:
      TLMenuCatalog().refreshNativeSchemas();
      return true;
    case MenuAction::kImportNativeSchema:
      TLImportNativeSchema(controller);
      return true;
    case MenuAction::kUndoLearning:
      undoLearning(controller);
      return true;
    default:
      return false;
  }
}

// The actions on the candidate window's look: skins, themes, layout and font size.
bool performAppearanceAction(MenuTarget& controller, const MenuItem& item) {
  switch (item.action) {
    case MenuAction::kChooseBuiltinTheme:
      chooseBuiltinTheme(controller, item);
      return true;
    case MenuAction::kChooseSkin:
      chooseSkin(controller, item);
      return true;
    case MenuAction::kOpenSkinDirectory:
      showFolder("skin-folder");
      return true;
    case MenuAction::kRefreshSkins:
      TLMenuCatalog().forceRefreshSkinLibrary();
      return true;
    case MenuAction::kShowSkinResources:
      call(TLMenuServices().showSkinResources);
      return true;
    case MenuAction::kChooseLayoutPreset:
      chooseLayoutPreset(controller, item);
      return true;
    case MenuAction::kChooseFontSize:
      chooseFontSize(controller, item);
      return true;
    case MenuAction::kToggleLayout:
      toggleLayout(controller);
      return true;
    case MenuAction::kCopyCandidateImage:
      copyCandidateImage(item);
      return true;
    default:
      return false;
  }
}

// The program's windows, the desktop's menu commands and the Rime engine's actions.
void performProgramAction(MenuTarget& controller, const MenuItem& item) {
  const MenuServices& services = TLMenuServices();
  switch (item.action) {
    case MenuAction::kShowSettings:
      return call(services.showSettings);
    case MenuAction::kShowManual:
      return call(services.showManual);
    case MenuAction::kPerformSystemMenuCommand:
      return TLPerformSystemMenuCommand(item);
    case MenuAction::kChooseRimeOption:
      return chooseRimeOption(controller, item);
    case MenuAction::kSyncRimeUserData:
      return maintainRime(controller, "暂时无法同步 Rime 用户词典", &MenuCatalog::syncRimeUserData);
    case MenuAction::kOpenRimeSyncDirectory:
      return openRimeSyncDirectory();
    case MenuAction::kRestartRime:
      return maintainRime(controller, "暂时无法重启 Rime", &MenuCatalog::restartRime);
    case MenuAction::kDeleteRimeCandidateLearning:
      return deleteRimeCandidateLearning(controller, item);
    // An action with no case in the three switches ends here without a sign, so a new MenuAction
    // needs a case in one of them.
    default:
      return;
  }
}

}  // namespace

void TLPerformMenuAction(MenuTarget& controller, const MenuItem& item) {
  if (!performSchemaAction(controller, item) && !performAppearanceAction(controller, item))
    performProgramAction(controller, item);
}

void TLPerformMenuItem(const MenuItem& item) {
  if (const std::shared_ptr<MenuTarget> target = item.target.lock())
    TLPerformMenuAction(*target, item);
}

bool TLCandidateCycle(MenuTarget& controller) {
  const MenuSessionState session = controller.sessionState();
  if (!controller.candidatePanelVisible() || !session.active || session.blocked)
    return false;
  controller.cancelRecentSwitch();
  controller.cancelModifierGesture();
  controller.resetCandidateWheel();
  MenuCatalog& catalog = TLMenuCatalog();
  // The current preset is worked out from the stored settings and not remembered, so the cycle
  // goes on from a layout that was chosen in the menu.
  const unsigned current = TLCandidateLayoutNumber(catalog.vertical(), catalog.inputOptions());
  commitLayout(controller, TLNextCandidateLayout(current));
  return true;
}

bool TLCandidateContextMenu(MenuTarget& controller, PngData png) {
  if (!controller.candidatePanelVisible() || !controller.sessionState().active)
    return false;
  controller.cancelModifierGesture();
  controller.resetCandidateWheel();
  MenuPointer menu = candidateMenuWithSnapshot(controller, std::move(png));
  std::weak_ptr<MenuTarget> handle = controller.menuTargetHandle();
  // May run after this function has returned, hence the weak handle: a controller gone by then has
  // no preview to end.
  auto closed = [handle] {
    if (const std::shared_ptr<MenuTarget> target = handle.lock())
      target->endMenuPreview();
  };
  // Without a pop-up service `closed` runs at once, so the preview is ended on this path too.
  if (TLMenuServices().popUpMenu)
    TLMenuServices().popUpMenu(std::move(menu), closed);
  else
    closed();
  return true;
}

}  // namespace tolvane::frontend
