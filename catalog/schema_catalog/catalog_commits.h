#pragma once

// Every settings writer of the catalog: commits, the guarded schema switch, the selection keys'
// transfer and skin removal, serialised with the other processes of the data root on the
// settings lock. The synchronous paths try the lock once, so the main thread never waits; only
// the asynchronous commit waits for it, on its background thread. A successful commit applies
// its result and posts "TolvaneSettingsChanged" and, to other processes,
// "org.tolvane.SettingsChanged".

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "catalog/schema_catalog/catalog_shared.h"
#include "catalog/schema_catalog/settings_commit.h"
#include "platform/error.h"

namespace tolvane::catalog {

class TolvaneSchemaCatalog;
class AppliedSettings;

using SettingsCommitCompletion = std::function<void(bool, std::optional<platform::Error>)>;
using SelectionRetireBlock = std::function<bool()>;
using SelectionKeysTransferCompletion =
    std::function<void(std::optional<std::string>, std::optional<platform::Error>)>;

class CatalogCommits {
 public:
  CatalogCommits(TolvaneSchemaCatalog& catalog, const CatalogShared& shared,
                 AppliedSettings& applied);

  bool commitChanges(const SettingsChanges& changes, platform::Error* error);
  bool commitChangesWithSelectionBaseline(const SettingsChanges& changes,
                                          const std::optional<std::string>& selectionBaseline,
                                          platform::Error* error);
  bool commitChangesWithSettingsBaseline(const SettingsChanges& changes,
                                         const SettingsSnapshot* baseline, platform::Error* error);
  bool saveChanges(const SettingsChanges& changes, bool toggleHidden,
                   const SettingsSnapshot* baseline, platform::Error* error);
  void commitChangesAsync(const SettingsChanges& changes, std::optional<SettingsSnapshot> baseline,
                          SettingsCommitCompletion completion);
  bool toggleHiddenCandidates(platform::Error* error);
  bool saveAppearance(const std::string& skin, bool vertical, double fontSize);
  bool saveSelection(const std::string& name);
  bool saveSelection(const std::string& name, const std::string& expected,
                     const std::optional<std::string>& revision, const SelectionRetireBlock& retire,
                     platform::Error* error);
  void transferSelectionKeys(std::optional<std::string> keys, std::string baseline,
                             SelectionKeysTransferCompletion completion);
  std::optional<std::filesystem::path> archiveSkin(const std::string& name, platform::Error* error);

 private:
  // Commits with the settings lock held by the caller.
  bool commitLocked(const SettingsChanges& changes, bool toggleHidden,
                    const SettingsSnapshot* baseline, platform::Error* error);
  CommitContext commitContext() const;
  void postSettingsChanged();

  TolvaneSchemaCatalog& catalog_;
  const CatalogShared& shared_;
  AppliedSettings& applied_;
  bool stagingSelection_ = false;  // a switch is written and its composition not yet retired
};

}  // namespace tolvane::catalog
