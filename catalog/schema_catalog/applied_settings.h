#pragma once

// The settings the catalog reads into itself, beside the input options and shortcuts that
// SettingsPublication holds: the schema selection, the appearance, and what the last read found
// wrong. A failed or partly invalid read never rewrites the file; what it could not take keeps
// its earlier value.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/schema_catalog/catalog_shared.h"
#include "catalog/schema_catalog/settings_commit.h"
#include "catalog/settings/settings_document.h"
#include "platform/error.h"

namespace tolvane::catalog {

class TolvaneSchemaCatalog;
class SettingsPublication;

// The values of the settings that the catalog holds, as applied last.
struct StoredChoices {
  std::string selectedName = kDefaultSchemaName;
  std::string lastOrdinaryName = kDefaultSchemaName;  // neither a sentence nor a Rime schema
  std::optional<std::string> previousSchemeName;      // the switch-to-recent target
  std::optional<std::string> selectionRevision;
  std::string skinName;
  bool vertical = true;
  bool showAnnotations = true;
  double fontSize = 20;
  std::vector<std::string> fontSequence;
};

class AppliedSettings {
 public:
  AppliedSettings(TolvaneSchemaCatalog& catalog, const CatalogShared& shared,
                  SettingsPublication& publication);

  const StoredChoices& choices() const { return choices_; }
  // The read of construction: when it fails, the defaults stay.
  void readAtStart();
  // Re-reads the settings files and applies them; posts nothing.
  void reloadPreferences();
  // Applies what a commit wrote (`committed`), naming the lines the user must still mend.
  void applyCommitted(const SettingsDocument& committed);
  // The start-up schema replaces a selection that is not listed.
  void select(std::string name) { choices_.selectedName = std::move(name); }

  SettingsSnapshot settingsSnapshot() const;
  std::optional<std::string> readSelectionKeys(platform::Error* error) const;
  // Clears the apply error, re-reads the settings and posts "TolvaneSettingsChanged".
  void retrySavedSettings();

  const std::optional<std::string>& settingsReadDiagnostic() const { return readDiagnostic_; }
  // The read diagnostic when it has not been handed out yet.
  std::optional<std::string> takeSettingsNotice();
  const std::optional<std::string>& settingsApplyError() const { return applyError_; }
  void setSettingsApplyError(std::optional<std::string> error) { applyError_ = std::move(error); }

 private:
  // Reads and applies the settings; false, with `failure` and the reason as the diagnostic,
  // when the file cannot be read.
  bool readAndApply(std::string_view failure);
  // The notices of settings files moved aside so far, taken over from the profile.
  const std::vector<std::string>& profileNotices();
  void apply(const SettingsDocument& settings);
  void applyAppearanceFlags(const SettingsDocument& settings);
  void applyFontsAndRevision(const SettingsDocument& settings);
  bool acceptableSchemaSetting(const nlohmann::json& value) const;

  TolvaneSchemaCatalog& catalog_;
  const CatalogShared& shared_;
  SettingsPublication& publication_;
  StoredChoices choices_;
  std::optional<std::string> readDiagnostic_;
  std::optional<std::string> announcedDiagnostic_;
  std::vector<std::string> profileNotices_;  // settings files moved aside in this process
  std::optional<std::string> applyError_;
};

}  // namespace tolvane::catalog
