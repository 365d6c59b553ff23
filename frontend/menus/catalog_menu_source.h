/*
 * Declares the menu catalog that menus query for schemas, settings, Rime state and skins. It holds
 * no copy of that state, only the function that tells where the data root is, so each question is
 * passed on when it is asked.
 */
#pragma once

// The menus' view of the program's schema catalog (catalog::TLCatalog), the Rime engine and
// the skin library.

#include "frontend/menus/menu_environment.h"

namespace tolvane::frontend {

class CatalogMenuSource : public MenuCatalog {
 public:
  // `dataRoot` gives the active data root, which a table export never writes into.
  explicit CatalogMenuSource(std::function<std::filesystem::path()> dataRoot);

  std::vector<std::string> names() const override;
  bool isRime(const std::string& name) const override;
  bool isReady(const std::string& name) override;
  bool isPreparing(const std::string& name) const override;
  bool usesSentenceEngine(const std::string& name) const override;
  bool sentenceModelAvailable() const override;
  bool hasLexicon(const std::string& name) const override;
  std::string preparationStatus(const std::string& name) override;
  std::string selectedName() const override;
  bool retryPreparation(const std::string& name) override;
  // Works from the lexicon of the loaded schema when there is one and passes a null lexicon
  // otherwise; `completion` is handed over to the export.
  void exportTable(const std::string& name, const std::filesystem::path& file,
                   std::function<void(std::optional<platform::Error>)> completion) override;
  void refreshNativeSchemas() override;
  // `completion` may be empty. Without a catalog it receives no result and an error, before the
  // call returns.
  void importNativeSchemaDirectory(const std::filesystem::path& folder,
                                   ImportCompletion completion) override;

  // An empty object, not null, when there is no catalog.
  catalog::InputOptions inputOptions() const override;
  std::string skinName() const override;
  bool vertical() const override;
  bool showAnnotations() const override;
  // 0 stands for "no catalog", so it must not be taken as a size to draw with.
  double fontSize() const override;
  std::vector<std::string> fontSequence() const override;
  bool commitChanges(const catalog::SettingsDocument& changes, platform::Error* error) override;

  // The Rime calls from here on go straight to the engine's functions and do not depend on
  // TLCatalog.
  void refreshRimeSources() override;
  bool rimeReady() const override;
  std::string rimeSchemaDisplayName(const std::string& name) const override;
  bool rimeSchemaAvailable(const std::string& name) const override;
  bool rimeSchemaCanPrepare(const std::string& name) const override;
  bool redeployRime(std::string* error, const std::string& name) override;
  bool restartRime(std::string* error) override;
  bool syncRimeUserData(std::string* error) override;
  std::optional<std::filesystem::path> rimeUserSyncDirectory() const override;
  std::string rimeStatus() const override;

  std::vector<std::string> skinFiles() const override;
  std::vector<std::string> builtinThemeNames() const override;
  std::optional<std::filesystem::path> skinURL(const std::string& name) const override;
  void forceRefreshSkinLibrary() override;

 private:
  // May be empty, in which case an export gets an empty path. It is called once per export, so
  // whatever it captures must live as long as this object.
  std::function<std::filesystem::path()> dataRoot_;
};

}  // namespace tolvane::frontend
