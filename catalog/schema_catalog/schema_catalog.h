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

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "catalog/library/native_schema_watch.h"
#include "catalog/schema_catalog/catalog_services.h"
#include "catalog/schema_catalog/settings_commit.h"
#include "catalog/settings/settings_document.h"
#include "core/sentence/runtime_sentence_decoder.h"
#include "core/table/lexicon/compact_lexicon.h"
#include "core/table/lexicon/schema_lexicon.h"
#include "platform/dispatch.h"
#include "platform/error.h"
#include "platform/notification_center.h"
#include "platform/timer.h"
#include "sentence_host/sentence_index_cache.h"

namespace tolvane::catalog {

inline constexpr char kLexiconReloadedNotification[] = "TolvaneLexiconReloaded";
inline constexpr char kSettingsChangedNotification[] = "TolvaneSettingsChanged";
inline constexpr char kNativeSchemasChangedNotification[] = "TolvaneNativeSchemasChanged";
inline constexpr char kLexiconChangedDistributed[] = "org.tolvane.LexiconChanged";
inline constexpr char kModelsChangedDistributed[] = "org.tolvane.ModelsChanged";
inline constexpr char kSettingsChangedDistributed[] = "org.tolvane.SettingsChanged";

inline constexpr char kConstructionQueueLabel[] = "org.tolvane.construction";
inline constexpr char kRimePlaceholderName[] = "Rime · 拼音";
inline constexpr char kDefaultSchemaName[] = "桐码单字";

using PreparedSentence = core::RuntimeSentenceDecoder::PreparedLexicon;
using SentenceFuture = std::shared_future<std::shared_ptr<const PreparedSentence>>;

// The catalog's record of one sentence schema's preparation.
struct TLSentencePreparation {
  SentenceFuture future;
  std::weak_ptr<sentence_host::SentenceIndexCache>
      indexes;  // the cache handed out for this preparation
};

// Word-construction maps of the code suggestion, per schema with the generation they were built
// from; touched only on the construction queue.
using ConstructionMap = core::ConstructCodeMap;
using ConstructionMaps =
    std::map<std::string, std::pair<std::uint64_t, std::shared_ptr<const ConstructionMap>>>;

// A new empty index cache whose last release destroys it on the utility queue, never on the
// releasing thread.
std::shared_ptr<sentence_host::SentenceIndexCache> NewSentenceIndexes();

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
  std::vector<std::string> names() const;
  bool isRime(std::string_view name) const;
  bool isSentence(std::string_view name) const;
  bool usesSentenceEngine(std::string_view name) const;

  // Loaded data.
  std::shared_ptr<const core::SchemaLexicon> schema(std::string_view name) const;
  SentenceFuture sentence(std::string_view name);
  // As sentence(name), also handing out the schema's index cache in `indexes` (null without a
  // preparation entry); the cache handed out last is kept alive by the catalog.
  SentenceFuture sentence(std::string_view name,
                          std::shared_ptr<sentence_host::SentenceIndexCache>* indexes);
  std::shared_ptr<const core::CompactLexicon> pinyinLexicon() const { return pinyinLexicon_; }
  std::uint64_t lexiconGeneration(std::string_view name) const;
  // The published input options; for a sentence schema also "learningJournalPath".
  InputOptions sentenceSessionOptions(std::string_view name) const;

  // Readiness. None of these blocks.
  bool isReady(std::string_view name);
  bool isPreparing(std::string_view name) const;
  std::string preparationStatus(std::string_view name);
  bool retryPreparation(std::string_view name);

  // Reloads and library changes.
  void reloadUserSchema(std::string_view name);
  void forgetSentencePreparation(std::string_view name);
  void externalLexiconChanged(const nlohmann::json& userInfo);
  // Also looks again at the pinyin reverse-lookup tables (see refreshPinyinLexicon).
  void refreshNativeSchemas();
  void refreshUserLexicons();
  // Rereads the pinyin tables in the background when their files changed since the last load;
  // the new lexicon replaces the old one for the sessions, and the sentence schemas prepared
  // with the old one load again.
  void refreshPinyinLexicon();
  using ImportCompletion =
      std::function<void(std::optional<std::filesystem::path>, std::optional<platform::Error>)>;
  void importNativeSchemaDirectory(const std::filesystem::path& folder,
                                   ImportCompletion completion);

  // Folders and name lists.
  std::filesystem::path nativeSchemaLibrary() const;
  const std::filesystem::path& bundledTablesDirectory() const { return tables_; }
  std::optional<std::filesystem::path> tableDirectory(std::string_view name,
                                                      bool userAdjustments) const;
  std::vector<std::string> learningSchemaNames() const;
  std::vector<std::string> userWordSchemaNames() const;

  // Stored values.
  const std::optional<std::string>& settingsReadDiagnostic() const {
    return settingsReadDiagnostic_;
  }
  // The read diagnostic when it has not been handed out yet, for the input notice: the user
  // hears of each problem of the settings file once, not at every activation.
  std::optional<std::string> takeSettingsNotice() {
    if (!settingsReadDiagnostic_ || settingsReadDiagnostic_ == announcedDiagnostic_)
      return std::nullopt;
    announcedDiagnostic_ = settingsReadDiagnostic_;
    return settingsReadDiagnostic_;
  }
  const std::string& selectedName() const { return selectedName_; }
  std::string selectionRevision() const { return selectionRevision_.value_or(""); }
  const std::string& lastOrdinaryName() const { return lastOrdinaryName_; }
  std::string previousSchemeName() const { return previousSchemeName_.value_or(""); }
  const SettingsDocument& shortcuts() const { return shortcuts_; }
  const std::string& skinName() const { return skinName_; }
  bool vertical() const { return vertical_; }
  bool showAnnotations() const { return showAnnotations_; }
  double fontSize() const { return fontSize_; }
  const std::vector<std::string>& fontSequence() const { return fontSequence_; }
  const std::optional<std::string>& settingsApplyError() const { return settingsApplyError_; }
  void setSettingsApplyError(std::optional<std::string> error) {
    settingsApplyError_ = std::move(error);
  }

  // Sentence model and re-ranker policy. The model is unusable while the sentence receipt
  // names it with another format than 1; the re-ranker is resident only while
  // neuralResidencyReason gives none.
  void readModelFormat();
  bool sentenceModelAvailable() const;
  // The maintenance tool changed the sentence extension: once input is idle (retried every
  // 0.25 s until then), drops the re-ranker and every sentence preparation and takes the model
  // in use anew; in service mode the sentence schemas are prepared again.
  void installedModelChanged();
  std::optional<std::string> neuralResidencyReason() const;
  void refreshNeuralPolicy();

  // Settings reading and publication. Saved options and shortcuts are published only while no
  // document write runs and every tracked sentence session is idle; until then only the display
  // options are, and a 50 ms poll publishes the rest once input has settled.
  const InputOptions& inputOptions() const { return inputOptions_; }
  // Every saved input option plus "previousSchema", "schema", "skin", "vertical",
  // "showAnnotations", "fontSize", "fontSequence" and "shortcuts" (saved): an editor's baseline.
  SettingsSnapshot settingsSnapshot() const;
  // Re-reads the settings files and applies them; posts nothing (callers do).
  void reloadPreferences();
  std::optional<std::string> readSelectionKeys(platform::Error* error) const;
  void trackPendingInput(const std::shared_ptr<TLSettingsPendingInput>& source);
  void beginSynchronousInput();
  void endSynchronousInput();
  bool canPublishInputOptions() const;
  bool hasUnpublishedInputSettings() const;
  // A session's common-character preparation started (pending) or ended; held weakly.
  void trackCharacterPreparation(const std::shared_ptr<const void>& preparation, bool pending);
  // Unpublished settings or a pending character preparation: a save has not taken effect yet.
  bool settingsAwaitingApplication() const;
  // Clears the apply error, re-reads the settings and posts "TolvaneSettingsChanged".
  void retrySavedSettings();
  // Arms the publication poll when something is unpublished.
  void checkPendingSettings();
  void loadInputOptions(const SettingsDocument& settings);

  // Settings commits. Each takes the settings lock (background commits wait for it up to 2 s,
  // the others try once), re-reads the files, merges, validates and writes, then applies the
  // result and posts "TolvaneSettingsChanged" and, to other processes,
  // "org.tolvane.SettingsChanged". Errors have the domain "TolvaneSettings" (codes 2 invalid, 3
  // lock busy, 4 refused) or pass on the reader's, writer's and merges' own.
  bool commitChanges(const SettingsChanges& changes, platform::Error* error);
  // `selectionBaseline`: the selection keys the editor started from, for their merge.
  bool commitChangesWithSelectionBaseline(const SettingsChanges& changes,
                                          const std::optional<std::string>& selectionBaseline,
                                          platform::Error* error);
  bool commitChangesWithSettingsBaseline(const SettingsChanges& changes,
                                         const SettingsSnapshot* baseline, platform::Error* error);
  bool saveChanges(const SettingsChanges& changes, bool toggleHidden,
                   const SettingsSnapshot* baseline, platform::Error* error);
  // The settings window's commit: the work runs on the utility queue, the completion on the
  // main queue.
  using CommitCompletion = std::function<void(bool, std::optional<platform::Error>)>;
  void commitChangesAsync(const SettingsChanges& changes, std::optional<SettingsSnapshot> baseline,
                          CommitCompletion completion);
  // Hides the candidates ("仅编码" layout) or shows them again ("竖排无编码").
  bool toggleHiddenCandidates(platform::Error* error);
  bool saveAppearance(const std::string& skin, bool vertical, double fontSize);
  // Commits {"schema": name}.
  bool saveSelection(const std::string& name);
  // The guarded switch: succeeds only while the selection on disk is still `expected` (and its
  // revision `revision` when given); `retire` clears the caller's composition after the files
  // are written, and when it fails the selection file is put back as it was.
  using RetireBlock = std::function<bool()>;
  bool saveSelection(const std::string& name, const std::string& expected,
                     const std::optional<std::string>& revision, const RetireBlock& retire,
                     platform::Error* error);
  bool saveSelection(const std::string& name, const std::string& expected,
                     const RetireBlock& retire, platform::Error* error);
  // Saves `keys` against `baseline`, or reads the saved keys when `keys` is nothing; on the
  // utility queue, the completion on the main queue.
  using SelectionKeysCompletion =
      std::function<void(std::optional<std::string>, std::optional<platform::Error>)>;
  void transferSelectionKeys(std::optional<std::string> keys, std::string baseline,
                             SelectionKeysCompletion completion);
  // Removes an imported skin unless it is the one in use; the archived file.
  std::optional<std::filesystem::path> archiveSkin(const std::string& name, platform::Error* error);

  // The serial queue of word-construction work (code suggestion) and its maps.
  platform::SerialQueue& constructionQueue() { return *constructionQueue_; }
  ConstructionMaps& constructionMaps() { return constructionMaps_; }

  // For the user-word service: installs `lexicon` for `name` and raises its generation.
  void installAdjustedLexicon(std::string_view name,
                              std::shared_ptr<const core::SchemaLexicon> lexicon);

 private:
  struct LoadResult;

  // Runs `work` on the main queue unless `catalog` is gone by then (`alive` expired).
  static void OnMain(std::weak_ptr<bool> alive, TolvaneSchemaCatalog* catalog,
                     std::function<void(TolvaneSchemaCatalog&)> work);

  // The steps of construction.
  void observeOtherProcesses();
  void readSettings();
  // The notices of settings files moved aside so far, taken over from the profile.
  const std::vector<std::string>& profileNotices();
  void startWatches();
  void applySettings(const SettingsDocument& settings);
  void applyAppearanceFlags(const SettingsDocument& settings);
  void loadStartupSchema();
  void startBackgroundPreparation();
  void startSentencePreparation(const std::string& name);
  void checkCommonPreload(const std::string& name,
                          const std::shared_ptr<sentence_host::SentenceIndexCache>& cache,
                          const std::shared_ptr<const PreparedSentence>& prepared);
  void installConstructionLoad(const std::string& name,
                               std::shared_ptr<const core::SchemaLexicon> lexicon);
  void finishReload(LoadResult result);
  void failReload(const std::string& name, std::uint64_t epoch);
  void finishRediscovery(std::optional<std::vector<std::string>> discovered,
                         std::optional<std::map<std::string, std::string>> stamps);
  void replaceUserLexiconWatch(const std::vector<std::string>& names);
  bool acceptableSchemaSetting(const nlohmann::json& value) const;
  void publishPendingSettings();
  bool commitLocked(const SettingsChanges& changes, bool toggleHidden,
                    const SettingsSnapshot* baseline, platform::Error* error);
  void applyCommitted(const SettingsDocument& committed);
  void postSettingsChanged();
  CommitContext commitContext() const;
  void modelChangeRun();
  std::filesystem::path libraryFolder() const;
  std::uint64_t epoch(std::string_view name) const;
  void post(const char* name, nlohmann::json userInfo = nlohmann::json::object());

  // Weakly held by every block bound for the main queue; reset first on destruction.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  CatalogServices services_;
  std::vector<platform::ObserverToken> distributedObservers_;

  std::shared_ptr<const core::CompactLexicon> pinyinLexicon_;
  std::unique_ptr<UserLexiconWatch> userLexiconWatch_;
  std::vector<std::string> nativeNames_;
  bool refreshingNative_ = false;
  bool refreshingPinyin_ = false;
  bool refreshNativeAgain_ = false;
  std::unique_ptr<TLNativeSchemaWatch> nativeSourceWatch_;
  std::map<std::string, std::string> nativeSourceStamps_;
  std::set<std::string> preparingSchemas_;
  std::map<std::string, std::string> preparationErrors_;
  std::filesystem::path preferences_;
  std::filesystem::path tables_;
  std::filesystem::path model_;
  std::unique_ptr<platform::SerialQueue> constructionQueue_;
  ConstructionMaps constructionMaps_;
  std::map<std::string, std::uint64_t> lexiconEpochs_;
  std::map<std::string, std::uint64_t> lexiconGenerations_;
  InputOptions inputOptions_;
  InputOptions savedInputOptions_;
  std::vector<std::weak_ptr<TLSettingsPendingInput>> inputSources_;
  std::uint64_t synchronousInputDepth_ = 0;
  bool checkingPendingSettings_ = false;
  std::vector<std::weak_ptr<const void>> characterPreparations_;
  platform::Timer settingsPoll_;      // the 50 ms publication poll while input is busy
  platform::Timer modelChangeRetry_;  // the 0.25 s retry of a model change while input is busy
  SettingsDocument shortcuts_;
  SettingsDocument savedShortcuts_;
  std::vector<std::string> fontSequence_;
  std::optional<std::string> selectionRevision_;
  std::optional<std::string> modelIssue_;
  std::optional<std::string> settingsReadDiagnostic_;
  std::optional<std::string> announcedDiagnostic_;
  std::vector<std::string> profileNotices_;  // settings files moved aside in this process
  std::string selectedName_;
  std::string lastOrdinaryName_;
  std::string skinName_;
  std::optional<std::string> previousSchemeName_;
  bool prepareModels_ = false;
  bool stagingSelection_ = false;
  bool vertical_ = true;
  bool showAnnotations_ = true;
  double fontSize_ = 20;
  std::map<std::string, std::shared_ptr<const core::SchemaLexicon>> schemas_;
  std::map<std::string, TLSentencePreparation> futures_;
  std::shared_ptr<sentence_host::SentenceIndexCache> recentSentenceIndexes_;
  std::optional<std::string> settingsApplyError_;
};

// The program's one catalog, set by the program entry and read on the main thread.
extern std::unique_ptr<TolvaneSchemaCatalog> TLCatalog;

}  // namespace tolvane::catalog
