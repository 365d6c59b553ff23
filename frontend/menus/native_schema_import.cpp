/*
 * Adds a folder in two asynchronous steps: the chooser hands over a path, then the catalog's
 * import reports to finishImport. Both callbacks hold the controller through a weak handle, so
 * neither keeps it alive. The importingNative flag spans the two steps and is cleared on a
 * cancelled dialog or in finishImport.
 */
#include "frontend/menus/native_schema_import.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "frontend/menus/menu_environment.h"

namespace tolvane::frontend {
namespace {

void alert(const std::string& message, const std::string& informative) {
  if (TLMenuServices().alert)
    TLMenuServices().alert(message, informative);
}

// The folder's own name, also when the path ends in a separator.
std::string lastComponent(const std::filesystem::path& folder) {
  const std::filesystem::path name = folder.filename();
  return (name.empty() ? folder.parent_path().filename() : name).string();
}

void finishImport(const std::weak_ptr<MenuTarget>& handle,
                  const std::optional<std::filesystem::path>& imported,
                  const std::optional<platform::Error>& error) {
  // The controller may be gone by now, in which case there is no flag left to clear; the alert
  // below is raised regardless.
  if (const std::shared_ptr<MenuTarget> controller = handle.lock())
    controller->menuTasks().importingNative = false;
  if (imported) {
    alert("方案目录已导入",
          lastComponent(*imported) +
              " 已加入，正在后台准备。准备完成后可从输入方案菜单选择；当前方案保持不变。");
  } else {
    alert("原生方案导入失败",
          error && !error->message.empty() ? error->message : "未导入，请检查目录后重试。");
  }
}

}  // namespace

void TLImportNativeSchema(MenuTarget& controller) {
  // Leaving before the flag is set matters when no chooser is configured: no callback would ever
  // clear it, and later calls would be ignored.
  if (controller.menuTasks().importingNative || !TLMenuServices().chooseFolder)
    return;
  controller.menuTasks().importingNative = true;
  std::weak_ptr<MenuTarget> handle = controller.menuTargetHandle();
  TLMenuServices().chooseFolder(
      "选择一个原生方案目录：复制码表与配套许可资料，后台校验后加入；不覆盖同名方案，也不自动切换当"
      "前"
      "输入方案。最多 4096 项、256 MiB。",
      [handle](std::optional<std::filesystem::path> folder) {
        if (!folder) {
          if (const std::shared_ptr<MenuTarget> owner = handle.lock())
            owner->menuTasks().importingNative = false;
          return;
        }
        TLMenuCatalog().importNativeSchemaDirectory(
            *folder, [handle](const std::optional<std::filesystem::path>& imported,
                              const std::optional<platform::Error>& error) {
              finishImport(handle, imported, error);
            });
      });
}

}  // namespace tolvane::frontend
