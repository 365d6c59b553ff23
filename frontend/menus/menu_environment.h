#pragma once

// What the menus need beyond the controller: the schema catalog, the Rime engine and the skin
// library (MenuCatalog, implemented over the program's catalog by CatalogMenuSource), and the
// desktop's windows and folders (MenuServices, connected by the program). The program configures
// both once at start-up; tests configure their own. Main thread only.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/settings/settings_document.h"
#include "frontend/menus/menu_model.h"
#include "platform/error.h"

namespace tolvane::frontend {

class MenuCatalog {
 public:
  virtual ~MenuCatalog() = default;

  // Schemas.
  virtual std::vector<std::string> names() const = 0;
  virtual bool isRime(const std::string& name) const = 0;
  virtual bool isReady(const std::string& name) = 0;
  virtual bool isPreparing(const std::string& name) const = 0;
  virtual bool usesSentenceEngine(const std::string& name) const = 0;
  virtual bool sentenceModelAvailable() const = 0;
  virtual bool hasLexicon(const std::string& name) const = 0;
  virtual std::string preparationStatus(const std::string& name) = 0;
  virtual std::string selectedName() const = 0;
  virtual bool retryPreparation(const std::string& name) = 0;
  // Writes the schema's complete table to `file` in the background; the completion runs on the
  // main thread with no error on success.
  virtual void exportTable(const std::string& name, const std::filesystem::path& file,
                           std::function<void(std::optional<platform::Error>)> completion) = 0;
  // Rescans the native schema library.
  virtual void refreshNativeSchemas() = 0;
  // Copies a native schema folder into the library and checks it in the background; the
  // completion runs on the main thread with the imported folder, or the error.
  using ImportCompletion =
      std::function<void(std::optional<std::filesystem::path>, std::optional<platform::Error>)>;
  virtual void importNativeSchemaDirectory(const std::filesystem::path& folder,
                                           ImportCompletion completion) = 0;

  // Settings.
  virtual catalog::InputOptions inputOptions() const = 0;
  virtual std::string skinName() const = 0;
  virtual bool vertical() const = 0;
  virtual bool showAnnotations() const = 0;
  virtual double fontSize() const = 0;
  virtual std::vector<std::string> fontSequence() const = 0;
  // Commits option changes; the catalog keeps its last valid settings on failure.
  virtual bool commitChanges(const catalog::SettingsDocument& changes, platform::Error* error) = 0;

  // Rime.
  virtual void refreshRimeSources() = 0;
  virtual bool rimeReady() const = 0;
  virtual std::string rimeSchemaDisplayName(const std::string& name) const = 0;
  virtual bool rimeSchemaAvailable(const std::string& name) const = 0;
  virtual bool rimeSchemaCanPrepare(const std::string& name) const = 0;
  virtual bool redeployRime(std::string* error, const std::string& name) = 0;
  virtual bool restartRime(std::string* error) = 0;
  virtual bool syncRimeUserData(std::string* error) = 0;
  // The engine's user-data sync folder, or nothing while the engine cannot tell.
  virtual std::optional<std::filesystem::path> rimeUserSyncDirectory() const = 0;
  virtual std::string rimeStatus() const = 0;

  // Skins and themes.
  virtual std::vector<std::string> skinFiles() const = 0;
  virtual std::vector<std::string> builtinThemeNames() const = 0;
  virtual std::optional<std::filesystem::path> skinURL(const std::string& name) const = 0;
  virtual void forceRefreshSkinLibrary() = 0;
};

// The desktop services and the windows of other parts of the program. An unset function does
// nothing (a refused request then sounds the beep where the menus say so).
struct MenuServices {
  // "tables-folder" or "skin-folder".
  std::function<void(const std::string& action)> showDesktopFolder;
  std::function<void()> showSettings;
  std::function<void()> showSkinResources;
  std::function<void()> showManual;
  // The add-word window for a native schema, prefilled with a word and the recent commits.
  std::function<void(const std::string& schema, const std::optional<std::u16string>& word,
                     const std::u16string& recentCommits)>
      showAddWordWithText;
  // A save dialog; the completion receives the chosen file, or nothing when cancelled.
  std::function<void(const std::string& fileName, const std::string& message,
                     std::function<void(std::optional<std::filesystem::path>)> completion)>
      chooseSaveFile;
  // A dialog that picks one folder; the completion receives it, or nothing when cancelled.
  std::function<void(const std::string& message,
                     std::function<void(std::optional<std::filesystem::path>)> completion)>
      chooseFolder;
  // Opens the file manager with `file` selected.
  std::function<void(const std::filesystem::path& file)> revealFile;
  // Shows `folder` itself in the file manager; false when that fails.
  std::function<bool(const std::filesystem::path& folder)> openFolder;
  // An alert that must not stall key replies.
  std::function<void(const std::string& message, const std::string& informative)> alert;
  std::function<void()> beep;
  // Puts PNG data on the clipboard; false when that fails.
  std::function<bool(const PngData& png)> copyPng;
  // Shows a menu at the pointer; `closed` runs when it has closed.
  std::function<void(MenuPointer menu, std::function<void()> closed)> popUpMenu;
};

void TLConfigureMenus(std::shared_ptr<MenuCatalog> catalog, MenuServices services);
// The configured catalog view; throws std::logic_error("Menus are not configured") before.
MenuCatalog& TLMenuCatalog();
const MenuServices& TLMenuServices();

}  // namespace tolvane::frontend
