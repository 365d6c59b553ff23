#pragma once

// Publication of the saved input options and shortcuts to the sessions. Both exist twice: as
// last read (saved) and as the sessions use them (published). Saved values are published only
// while no document write runs and every tracked sentence session is idle; until then only the
// display options are, and a 50 ms poll publishes the rest once input has settled.

#include <cstdint>
#include <memory>
#include <vector>

#include "catalog/schema_catalog/catalog_services.h"
#include "catalog/schema_catalog/catalog_shared.h"
#include "catalog/settings/settings_document.h"
#include "platform/timer.h"

namespace tolvane::catalog {

class TolvaneSchemaCatalog;

class SettingsPublication {
 public:
  SettingsPublication(TolvaneSchemaCatalog& catalog, const CatalogShared& shared);

  const InputOptions& inputOptions() const { return inputOptions_; }
  // Tells one publication of the input options from every other, in every catalog.
  std::uint64_t inputOptionsVersion() const { return inputOptionsVersion_; }
  const InputOptions& savedInputOptions() const { return savedInputOptions_; }
  const SettingsDocument& shortcuts() const { return shortcuts_; }
  const SettingsDocument& savedShortcuts() const { return savedShortcuts_; }

  // Stores the input options and shortcuts of `settings` as saved and publishes them as far as
  // input allows.
  void loadInputOptions(const SettingsDocument& settings);
  void trackPendingInput(const std::shared_ptr<TLSettingsPendingInput>& source);
  void beginSynchronousInput();
  void endSynchronousInput();
  bool canPublishInputOptions() const;
  bool hasUnpublishedInputSettings() const;
  void trackCharacterPreparation(const std::shared_ptr<const void>& preparation, bool pending);
  bool settingsAwaitingApplication() const;
  // Arms the publication poll when something is unpublished.
  void checkPendingSettings();

 private:
  void publishPendingSettings();
  void publishSaved();

  TolvaneSchemaCatalog& catalog_;
  const CatalogShared& shared_;
  InputOptions inputOptions_;
  std::uint64_t inputOptionsVersion_;
  InputOptions savedInputOptions_;
  SettingsDocument shortcuts_;
  SettingsDocument savedShortcuts_;
  std::vector<std::weak_ptr<TLSettingsPendingInput>> inputSources_;
  std::uint64_t synchronousInputDepth_ = 0;
  bool checkingPendingSettings_ = false;
  std::vector<std::weak_ptr<const void>> characterPreparations_;
  platform::Timer settingsPoll_;  // the 50 ms publication poll while input is busy
};

}  // namespace tolvane::catalog
