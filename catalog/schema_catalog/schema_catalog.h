#pragma once

// The one process-wide catalog of input schemas: the built-in and user native tables and the
// Rime schemas, their loaded lexicons and sentence data, prepared off the main thread.
//
// Every member is called on the main thread. Loads and reloads run on the global queues and
// come back as blocks on the main queue; each carries the epoch of its schema (the count of
// loads started for that name) and is installed only while that epoch is still current. A
// separate generation counts the lexicons installed by reloads, so that sessions notice that
// the lexicon they hold is outdated.
//
// Construction loads the start-up schema on the calling thread and, in service mode, starts the
// pinyin load, the sentence preparations and the other tables in the background.
//
// The catalog is a facade over the collaborators below, one for each part of its work; they
// share its files and services (CatalogShared) and its loaded data (LoadedSchemas).

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalog/schema_catalog/applied_settings.h"
#include "catalog/schema_catalog/catalog_commits.h"
#include "catalog/schema_catalog/catalog_services.h"
#include "catalog/schema_catalog/catalog_shared.h"
#include "catalog/schema_catalog/loaded_schemas.h"
#include "catalog/schema_catalog/schema_preparation.h"
#include "catalog/schema_catalog/schema_queries.h"
#include "catalog/schema_catalog/schema_rediscovery.h"
#include "catalog/schema_catalog/schema_reloads.h"
#include "catalog/schema_catalog/sentence_model_policy.h"
#include "catalog/schema_catalog/settings_commit.h"
#include "catalog/schema_catalog/settings_publication.h"
#include "catalog/settings/settings_document.h"
#include "core/table/lexicon/compact_lexicon.h"
#include "core/table/lexicon/schema_lexicon.h"
#include "platform/dispatch.h"
#include "platform/error.h"
#include "platform/notification_center.h"
#include "sentence_host/sentence_index_cache.h"

namespace tolvane::catalog {

inline constexpr char kLexiconReloadedNotification[] = "TolvaneLexiconReloaded";
inline constexpr char kSettingsChangedNotification[] = "TolvaneSettingsChanged";
inline constexpr char kNativeSchemasChangedNotification[] = "TolvaneNativeSchemasChanged";
inline constexpr char kLexiconChangedDistributed[] = "org.tolvane.LexiconChanged";
inline constexpr char kModelsChangedDistributed[] = "org.tolvane.ModelsChanged";
inline constexpr char kSettingsChangedDistributed[] = "org.tolvane.SettingsChanged";

inline constexpr char kConstructionQueueLabel[] = "org.tolvane.construction";

// Word-construction maps of the code suggestion, per schema with the generation they were built
// from; touched only on the construction queue.
using ConstructionMap = core::ConstructCodeMap;
using ConstructionMaps =
    std::map<std::string, std::pair<std::uint64_t, std::shared_ptr<const ConstructionMap>>>;

class TolvaneSchemaCatalog {
 public:
  // tables: the data root's "码表"; model: the five-gram model file in use; preferences: the
  // settings file "config.txt"; prepareInBackground: service mode. Throws what the start-up load
  // of a built-in schema (or of the fallback "桐码单字") throws; nothing else fails.
  TolvaneSchemaCatalog(std::filesystem::path tables, std::filesystem::path model,
                       std::filesystem::path preferences, bool prepareInBackground,
                       CatalogServices services = {});
  ~TolvaneSchemaCatalog();
  TolvaneSchemaCatalog(const TolvaneSchemaCatalog&) = delete;
  TolvaneSchemaCatalog& operator=(const TolvaneSchemaCatalog&) = delete;

  // Schema list and kinds (names are display texts).
  std::vector<std::string> names() const { return queries_.names(); }
  bool isRime(std::string_view name) const { return queries_.isRime(name); }
  bool isSentence(std::string_view name) const { return queries_.isSentence(name); }
  bool usesSentenceEngine(std::string_view name) const { return queries_.usesSentenceEngine(name); }

  // Loaded data.
  std::shared_ptr<const core::SchemaLexicon> schema(std::string_view name) const {
    return loaded_.lexicon(name);
  }
  SentenceFuture sentence(std::string_view name) { return loaded_.sentence(name, nullptr); }
  // As sentence(name), also handing out the schema's index cache in `indexes` (null without a
  // preparation entry); the cache handed out last is kept alive by the catalog.
  SentenceFuture sentence(std::string_view name,
                          std::shared_ptr<sentence_host::SentenceIndexCache>* indexes) {
    return loaded_.sentence(name, indexes);
  }
  std::shared_ptr<const core::CompactLexicon> pinyinLexicon() const { return loaded_.pinyin(); }
  std::uint64_t lexiconGeneration(std::string_view name) const { return loaded_.generation(name); }
  // The published input options; for a sentence schema also "learningJournalPath".
  InputOptions sentenceSessionOptions(std::string_view name) const {
    return queries_.sentenceSessionOptions(name);
  }

  // Readiness. None of these blocks.
  bool isReady(std::string_view name) { return queries_.isReady(name); }
  bool isPreparing(std::string_view name) const { return reloads_.isPreparing(name); }
  std::string preparationStatus(std::string_view name) { return queries_.preparationStatus(name); }
  bool retryPreparation(std::string_view name) { return reloads_.retryPreparation(name); }

  // Reloads and library changes.
  void reloadUserSchema(std::string_view name) { reloads_.reloadUserSchema(name); }
  void forgetSentencePreparation(std::string_view name) { loaded_.forgetPreparation(name); }
  void externalLexiconChanged(const nlohmann::json& userInfo) {
    reloads_.externalLexiconChanged(userInfo);
  }
  // Also looks again at the pinyin reverse-lookup tables (see refreshPinyinLexicon).
  void refreshNativeSchemas() { library_.refreshNativeSchemas(); }
  void refreshUserLexicons() { library_.refreshUserLexicons(); }
  // Rereads the pinyin tables in the background when their files changed since the last load;
  // the new lexicon replaces the old one for the sessions, and the sentence schemas prepared
  // with the old one load again.
  void refreshPinyinLexicon() { reloads_.refreshPinyinLexicon(); }
  using ImportCompletion = SchemaImportCompletion;
  void importNativeSchemaDirectory(const std::filesystem::path& folder,
                                   ImportCompletion completion) {
    library_.importNativeSchemaDirectory(folder, std::move(completion));
  }

  // Folders and name lists.
  std::filesystem::path nativeSchemaLibrary() const { return shared_.libraryFolder(); }
  const std::filesystem::path& bundledTablesDirectory() const { return shared_.tables; }
  std::optional<std::filesystem::path> tableDirectory(std::string_view name,
                                                      bool userAdjustments) const {
    return queries_.tableDirectory(name, userAdjustments);
  }
  std::vector<std::string> learningSchemaNames() const { return queries_.learningSchemaNames(); }
  std::vector<std::string> userWordSchemaNames() const { return queries_.userWordSchemaNames(); }

  // Stored values.
  const std::optional<std::string>& settingsReadDiagnostic() const {
    return applied_.settingsReadDiagnostic();
  }
  // The read diagnostic when it has not been handed out yet, for the input notice: the user
  // hears of each problem of the settings file once, not at every activation.
  std::optional<std::string> takeSettingsNotice() { return applied_.takeSettingsNotice(); }
  const std::string& selectedName() const { return choices().selectedName; }
  std::string selectionRevision() const { return choices().selectionRevision.value_or(""); }
  const std::string& lastOrdinaryName() const { return choices().lastOrdinaryName; }
  std::string previousSchemeName() const { return choices().previousSchemeName.value_or(""); }
  const SettingsDocument& shortcuts() const { return publication_.shortcuts(); }
  const std::string& skinName() const { return choices().skinName; }
  bool vertical() const { return choices().vertical; }
  bool showAnnotations() const { return choices().showAnnotations; }
  double fontSize() const { return choices().fontSize; }
  const std::vector<std::string>& fontSequence() const { return choices().fontSequence; }
  const std::optional<std::string>& settingsApplyError() const {
    return applied_.settingsApplyError();
  }
  void setSettingsApplyError(std::optional<std::string> error) {
    applied_.setSettingsApplyError(std::move(error));
  }

  // Sentence model and re-ranker policy. The model is unusable while the sentence receipt
  // names it with another format than 1; the re-ranker is resident only while
  // neuralResidencyReason gives none.
  void readModelFormat() { modelPolicy_.readModelFormat(); }
  bool sentenceModelAvailable() const { return modelPolicy_.sentenceModelAvailable(); }
  // The maintenance tool changed the sentence extension: once input is idle (retried every
  // 0.25 s until then), drops the re-ranker and every sentence preparation and takes the model
  // in use anew; in service mode the sentence schemas are prepared again.
  void installedModelChanged() { modelPolicy_.installedModelChanged(); }
  std::optional<std::string> neuralResidencyReason() const {
    return modelPolicy_.neuralResidencyReason();
  }
  void refreshNeuralPolicy() { modelPolicy_.refreshNeuralPolicy(); }

  // Settings reading and publication. Saved options and shortcuts are published only while no
  // document write runs and every tracked sentence session is idle; until then only the display
  // options are, and a 50 ms poll publishes the rest once input has settled.
  const InputOptions& inputOptions() const { return publication_.inputOptions(); }
  std::uint64_t inputOptionsVersion() const { return publication_.inputOptionsVersion(); }
  // Every saved input option plus "previousSchema", "schema", "skin", "vertical",
  // "showAnnotations", "fontSize", "fontSequence" and "shortcuts" (saved): an editor's baseline.
  SettingsSnapshot settingsSnapshot() const { return applied_.settingsSnapshot(); }
  // Re-reads the settings files and applies them; posts nothing (callers do).
  void reloadPreferences() { applied_.reloadPreferences(); }
  std::optional<std::string> readSelectionKeys(platform::Error* error) const {
    return applied_.readSelectionKeys(error);
  }
  void trackPendingInput(const std::shared_ptr<TLSettingsPendingInput>& source) {
    publication_.trackPendingInput(source);
  }
  void beginSynchronousInput() { publication_.beginSynchronousInput(); }
  void endSynchronousInput() { publication_.endSynchronousInput(); }
  bool canPublishInputOptions() const { return publication_.canPublishInputOptions(); }
  bool hasUnpublishedInputSettings() const { return publication_.hasUnpublishedInputSettings(); }
  // A session's common-character preparation started (pending) or ended; held weakly.
  void trackCharacterPreparation(const std::shared_ptr<const void>& preparation, bool pending) {
    publication_.trackCharacterPreparation(preparation, pending);
  }
  // Unpublished settings or a pending character preparation: a save has not taken effect yet.
  bool settingsAwaitingApplication() const { return publication_.settingsAwaitingApplication(); }
  // Clears the apply error, re-reads the settings and posts "TolvaneSettingsChanged".
  void retrySavedSettings() { applied_.retrySavedSettings(); }
  // Arms the publication poll when something is unpublished.
  void checkPendingSettings() { publication_.checkPendingSettings(); }
  void loadInputOptions(const SettingsDocument& settings) {
    publication_.loadInputOptions(settings);
  }

  // Settings commits. Each takes the settings lock (background commits wait for it up to 2 s,
  // the others try once), re-reads the files, merges, validates and writes, then applies the
  // result and posts "TolvaneSettingsChanged" and, to other processes,
  // "org.tolvane.SettingsChanged". Errors have the domain "TolvaneSettings" (codes 2 invalid, 3
  // lock busy, 4 refused) or pass on the reader's, writer's and merges' own.
  bool commitChanges(const SettingsChanges& changes, platform::Error* error) {
    return commits_.commitChanges(changes, error);
  }
  // `selectionBaseline`: the selection keys the editor started from, for their merge.
  bool commitChangesWithSelectionBaseline(const SettingsChanges& changes,
                                          const std::optional<std::string>& selectionBaseline,
                                          platform::Error* error) {
    return commits_.commitChangesWithSelectionBaseline(changes, selectionBaseline, error);
  }
  bool commitChangesWithSettingsBaseline(const SettingsChanges& changes,
                                         const SettingsSnapshot* baseline, platform::Error* error) {
    return commits_.commitChangesWithSettingsBaseline(changes, baseline, error);
  }
  bool saveChanges(const SettingsChanges& changes, bool toggleHidden,
                   const SettingsSnapshot* baseline, platform::Error* error) {
    return commits_.saveChanges(changes, toggleHidden, baseline, error);
  }
  // The settings window's commit: the work runs on the utility queue, the completion on the
  // main queue.
  using CommitCompletion = SettingsCommitCompletion;
  void commitChangesAsync(const SettingsChanges& changes, std::optional<SettingsSnapshot> baseline,
                          CommitCompletion completion) {
    commits_.commitChangesAsync(changes, std::move(baseline), std::move(completion));
  }
  // Hides the candidates ("仅编码" layout) or shows them again ("竖排无编码").
  bool toggleHiddenCandidates(platform::Error* error) {
    return commits_.toggleHiddenCandidates(error);
  }
  bool saveAppearance(const std::string& skin, bool vertical, double fontSize) {
    return commits_.saveAppearance(skin, vertical, fontSize);
  }
  // Commits {"schema": name}.
  bool saveSelection(const std::string& name) { return commits_.saveSelection(name); }
  // The guarded switch: succeeds only while the selection on disk is still `expected` (and its
  // revision `revision` when given); `retire` clears the caller's composition after the files
  // are written, and when it fails the selection file is put back as it was.
  using RetireBlock = SelectionRetireBlock;
  bool saveSelection(const std::string& name, const std::string& expected,
                     const std::optional<std::string>& revision, const RetireBlock& retire,
                     platform::Error* error) {
    return commits_.saveSelection(name, expected, revision, retire, error);
  }
  bool saveSelection(const std::string& name, const std::string& expected,
                     const RetireBlock& retire, platform::Error* error) {
    return commits_.saveSelection(name, expected, std::nullopt, retire, error);
  }
  // Saves `keys` against `baseline`, or reads the saved keys when `keys` is nothing; on the
  // utility queue, the completion on the main queue.
  using SelectionKeysCompletion = SelectionKeysTransferCompletion;
  void transferSelectionKeys(std::optional<std::string> keys, std::string baseline,
                             SelectionKeysCompletion completion) {
    commits_.transferSelectionKeys(std::move(keys), std::move(baseline), std::move(completion));
  }
  // Removes an imported skin unless it is the one in use; the archived file.
  std::optional<std::filesystem::path> archiveSkin(const std::string& name,
                                                   platform::Error* error) {
    return commits_.archiveSkin(name, error);
  }

  // The serial queue of word-construction work (code suggestion) and its maps.
  platform::SerialQueue& constructionQueue() { return *constructionQueue_; }
  ConstructionMaps& constructionMaps() { return constructionMaps_; }

  // For the user-word service: installs `lexicon` for `name` and raises its generation.
  void installAdjustedLexicon(std::string_view name,
                              std::shared_ptr<const core::SchemaLexicon> lexicon) {
    reloads_.installAdjustedLexicon(name, std::move(lexicon));
  }

 private:
  const StoredChoices& choices() const { return applied_.choices(); }
  // Other processes' notices of a changed sentence model and of changed words.
  void observeOtherProcesses();

  // Collaborators refer to each other; each one's constructor only keeps the references.
  CatalogShared shared_;
  LoadedSchemas loaded_;
  SettingsPublication publication_;
  AppliedSettings applied_;
  SchemaRediscovery library_;
  SchemaReloads reloads_;
  SentenceModelPolicy modelPolicy_;
  SchemaQueries queries_;
  SchemaPreparation preparation_;
  CatalogCommits commits_;
  std::unique_ptr<platform::SerialQueue> constructionQueue_;
  ConstructionMaps constructionMaps_;
  std::vector<platform::ObserverToken> distributedObservers_;
};

// The program's one catalog, set by the program entry and read on the main thread.
extern std::unique_ptr<TolvaneSchemaCatalog> TLCatalog;

}  // namespace tolvane::catalog
