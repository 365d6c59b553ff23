// Construction, background preparation and the end of the catalog.
#include "catalog/schema_catalog/schema_catalog.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "catalog/data_directory/data_directory_preparation.h"
#include "catalog/library/native_schema_library.h"
#include "catalog/library/user_schema_loader.h"
#include "catalog/profile/profile_font_rules.h"
#include "catalog/profile/rime_schema_names.h"
#include "catalog/profile/unreadable_profile.h"
#include "catalog/schema_catalog/background_load_turn.h"
#include "catalog/schema_catalog/option_values.h"
#include "catalog/schema_catalog/settings_reading.h"
#include "catalog/settings/input_option_conversions.h"
#include "catalog/settings/input_option_definitions.h"
#include "catalog/settings/shortcut_rules.h"
#include "core/table/composition/pinyin_reverse_lookup.h"
#include "platform/distributed_notification_center.h"
#include "platform/system_log.h"
#include "sentence_host/freed_memory.h"
#include "sentence_host/neural/neural_configuration.h"

namespace tolvane::catalog {

namespace fs = std::filesystem;
using platform::QueueClass;

std::unique_ptr<TolvaneSchemaCatalog> TLCatalog;

namespace {

constexpr char kFontDefault[] = "#LXGWWenKaiGBScreen";
constexpr char kCommonCharacters[] = "常用字集";

}  // namespace

void TolvaneSchemaCatalog::OnMain(std::weak_ptr<bool> alive, TolvaneSchemaCatalog* catalog,
                                  std::function<void(TolvaneSchemaCatalog&)> work) {
  platform::AsyncMain([alive = std::move(alive), catalog, work = std::move(work)] {
    if (alive.lock()) {
      work(*catalog);
    }
  });
}

std::shared_ptr<sentence_host::SentenceIndexCache> NewSentenceIndexes() {
  return std::shared_ptr<sentence_host::SentenceIndexCache>(
      new sentence_host::SentenceIndexCache, [](sentence_host::SentenceIndexCache* cache) {
        platform::AsyncGlobalAwaitedAtExit(QueueClass::kUtility, [cache] { delete cache; });
      });
}

TolvaneSchemaCatalog::TolvaneSchemaCatalog(fs::path tables, fs::path model, fs::path preferences,
                                           bool prepareInBackground, CatalogServices services)
    : services_(std::move(services)) {
  if (!services_.loadSchema) {
    services_.loadSchema = TLLoadUserSchema;
  }
  platform::AssertMainThread("Schema catalog belongs to the main thread");
  shortcuts_ = TLDefaultShortcuts();
  savedShortcuts_ = shortcuts_;
  fontSequence_ = {kFontDefault};
  inputOptions_ = TLDefaultInputOptions();
  savedInputOptions_ = inputOptions_;
  skinName_ = TLDefaultSkinName();
  fontSize_ = TLDefaultAppearanceFontSize();
  constructionQueue_ = std::make_unique<platform::SerialQueue>(kConstructionQueueLabel);
  preferences_ = std::move(preferences);
  tables_ = std::move(tables);
  model_ = std::move(model);
  prepareModels_ = prepareInBackground;

  observeOtherProcesses();
  selectedName_ = kDefaultSchemaName;
  lastOrdinaryName_ = kDefaultSchemaName;
  const std::vector<std::string> discovered =
      TLDiscoverNativeSchemas(preferences_).value_or(std::vector<std::string>{});
  nativeNames_ = TLOrderedNativeSchemas(tables_, preferences_, discovered);
  nativeSourceStamps_ =
      TLNativeSchemaStamps(preferences_, discovered).value_or(std::map<std::string, std::string>{});
  readModelFormat();
  if (prepareModels_) {
    sentence_host::TLConfigureNeural(model_.parent_path() / "sentence-qwen-q8.gguf", false,
                                     std::nullopt);
  }

  readSettings();
  startWatches();
  loadStartupSchema();
  startBackgroundPreparation();
  refreshNeuralPolicy();
}

TolvaneSchemaCatalog::~TolvaneSchemaCatalog() {
  alive_.reset();
  constructionQueue_.reset();  // its queued blocks use constructionMaps_, destroyed before it
  distributedObservers_.clear();
}

void TolvaneSchemaCatalog::observeOtherProcesses() {
  std::weak_ptr<bool> alive = alive_;
  auto& bus = platform::DistributedNotificationCenter::Default();
  distributedObservers_.push_back(
      bus.AddObserver(kModelsChangedDistributed, preferences_.string(),
                      [alive, this](const platform::DistributedNotification&) {
                        if (alive.lock()) {
                          installedModelChanged();
                        }
                      }));
  distributedObservers_.push_back(
      bus.AddObserver(kLexiconChangedDistributed, preferences_.string(),
                      [alive, this](const platform::DistributedNotification& notice) {
                        if (alive.lock()) {
                          externalLexiconChanged(notice.userInfo);
                        }
                      }));
}

const std::vector<std::string>& TolvaneSchemaCatalog::profileNotices() {
  for (std::string& notice : TLTakeProfileNotices())
    profileNotices_.push_back(std::move(notice));
  return profileNotices_;
}

void TolvaneSchemaCatalog::readSettings() {
  platform::Error error;
  ProfileRefusals refusals;
  if (auto document = ReadSettingsDocument(preferences_, &error, &refusals)) {
    ReadableSettingsResult readable = ReadableSettings(*document);
    settingsReadDiagnostic_ =
        SettingsReadDiagnostic(profileNotices(), refusals, readable.diagnostic);
    applySettings(readable.settings);
  } else {
    settingsReadDiagnostic_ = "配置读取失败，当前显示默认值；原文件未改写。" + error.message;
  }
}

void TolvaneSchemaCatalog::startWatches() {
  std::weak_ptr<bool> alive = alive_;
  nativeSourceWatch_ =
      std::make_unique<TLNativeSchemaWatch>(TLNativeSchemaLibrary(preferences_), [alive, this] {
        if (alive.lock()) {
          refreshNativeSchemas();
        }
      });
  std::vector<std::string> watched;
  for (const std::string& name : names()) {
    if (!isRime(name)) {
      watched.push_back(name);
    }
  }
  replaceUserLexiconWatch(watched);
}

bool TolvaneSchemaCatalog::acceptableSchemaSetting(const nlohmann::json& value) const {
  if (!value.is_string()) {
    return false;
  }
  const std::string& name = value.get_ref<const std::string&>();
  const std::vector<std::string> listed = names();
  return std::find(listed.begin(), listed.end(), name) != listed.end() ||
         TLRimeSchemaIdentifier(name).has_value() || TLValidNativeSchemaName(name);
}

// The skin and the two layout flags of `settings`; a value of another kind keeps the current one.
void TolvaneSchemaCatalog::applyAppearanceFlags(const SettingsDocument& settings) {
  if (auto it = settings.find("skin"); it != settings.end() && it->is_string()) {
    skinName_ = it->get<std::string>();
  }
  if (auto it = settings.find("showAnnotations"); it != settings.end() && IsTruthValue(*it)) {
    showAnnotations_ = TruthValue(*it, showAnnotations_);
  }
  if (auto it = settings.find("vertical"); it != settings.end() && IsTruthValue(*it)) {
    vertical_ = TruthValue(*it, vertical_);
  }
}

void TolvaneSchemaCatalog::applySettings(const SettingsDocument& settings) {
  if (!settings.is_object()) {
    return;
  }
  loadInputOptions(settings);
  if (auto it = settings.find("fontSequence");
      it != settings.end() && TLProfileFontRules().validSequence(*it)) {
    fontSequence_ = it->get<std::vector<std::string>>();
  }
  applyAppearanceFlags(settings);
  if (auto it = settings.find("fontSize"); it != settings.end() && it->is_number()) {
    const double size = it->get<double>();
    fontSize_ = std::isfinite(size) ? std::clamp(size, 3.0, 200.0) : TLDefaultAppearanceFontSize();
  }
  if (auto it = settings.find("schema"); it != settings.end() && acceptableSchemaSetting(*it)) {
    selectedName_ = it->get<std::string>();
  }
  auto revision = settings.find("selectionRevision");
  selectionRevision_ =
      revision != settings.end() && revision->is_string() ? revision->get<std::string>() : "";
  auto previous = settings.find("previousSchema");
  previousSchemeName_ = previous != settings.end() && acceptableSchemaSetting(*previous)
                            ? previous->get<std::string>()
                            : "";
  if (auto it = settings.find("ordinarySchema"); it != settings.end() && it->is_string()) {
    const std::string& name = it->get_ref<const std::string&>();
    const std::vector<std::string> listed = names();
    if (std::find(listed.begin(), listed.end(), name) != listed.end() && !isSentence(name) &&
        !isRime(name)) {
      lastOrdinaryName_ = name;
    }
  }
}

void TolvaneSchemaCatalog::loadStartupSchema() {
  std::string candidate = usesSentenceEngine(selectedName_) || isRime(selectedName_)
                              ? lastOrdinaryName_
                              : selectedName_;
  auto listed = [this](const std::string& name) {
    return std::find(nativeNames_.begin(), nativeNames_.end(), name) != nativeNames_.end();
  };
  if (!listed(candidate)) {
    if (nativeNames_.empty()) {
      return;
    }
    candidate = nativeNames_.front();
  }
  if (!isRime(selectedName_) && !listed(selectedName_)) {
    selectedName_ = candidate;
  }
  try {
    schemas_[candidate] = services_.loadSchema(tables_, preferences_, candidate);
  } catch (...) {
    const auto& builtin = TLBuiltinNativeSchemas();
    if (std::find(builtin.begin(), builtin.end(), candidate) != builtin.end()) {
      throw;
    }
    preparationErrors_[candidate] = "自定义码表无法加载，请检查文件后重载。";
    if (candidate != kDefaultSchemaName && listed(kDefaultSchemaName)) {
      schemas_[kDefaultSchemaName] =
          services_.loadSchema(tables_, preferences_, kDefaultSchemaName);
    }
  }
}

void TolvaneSchemaCatalog::startBackgroundPreparation() {
  std::weak_ptr<bool> alive = alive_;
  if (prepareModels_) {
    const fs::path root = tables_.parent_path();
    platform::AsyncGlobal(QueueClass::kUtility, [root, alive, this] {
      const sentence_host::TLFreedMemoryOnExit release;
      const TLBackgroundLoadTurn turn(false);
      std::shared_ptr<const core::CompactLexicon> pinyin;
      try {
        pinyin = core::LoadSharedPinyinLexicon(root, false);
      } catch (...) {
        platform::LogToSystem("Tolvane pinyin table preparation failed");
      }
      OnMain(alive, this,
             [pinyin](TolvaneSchemaCatalog& catalog) { catalog.pinyinLexicon_ = pinyin; });
    });
  }
  const std::vector<std::string> snapshot = nativeNames_;
  for (const std::string& name : snapshot) {
    if (isSentence(name)) {
      startSentencePreparation(name);
    } else if (prepareModels_ && !schemas_.contains(name)) {
      platform::AsyncGlobal(QueueClass::kUtility, [load = services_.loadSchema, tables = tables_,
                                                   preferences = preferences_, name, alive, this] {
        const sentence_host::TLFreedMemoryOnExit release;
        const TLBackgroundLoadTurn turn(false);
        std::shared_ptr<const core::SchemaLexicon> lexicon;
        try {
          lexicon = load(tables, preferences, name);
        } catch (const std::exception&) {
          platform::LogToSystem("Tolvane: a bundled schema is unavailable");
          return;
        }
        OnMain(alive, this, [name, lexicon](TolvaneSchemaCatalog& catalog) {
          catalog.installConstructionLoad(name, lexicon);
        });
      });
    }
  }
}

void TolvaneSchemaCatalog::installConstructionLoad(
    const std::string& name, std::shared_ptr<const core::SchemaLexicon> lexicon) {
  if (epoch(name) == 0) {
    schemas_[name] = std::move(lexicon);
  }
}

void TolvaneSchemaCatalog::startSentencePreparation(const std::string& name) {
  auto promise = std::make_shared<std::promise<std::shared_ptr<const PreparedSentence>>>();
  SentenceFuture future = promise->get_future().share();
  const bool selected = name == selectedName_ && usesSentenceEngine(name);
  const QueueClass queueClass = selected ? QueueClass::kUserInitiated : QueueClass::kUtility;
  std::shared_ptr<sentence_host::SentenceIndexCache> cache;
  const bool preload = prepareModels_ && selected &&
                       OptionText(inputOptions_, "sentenceCharacterSet") == kCommonCharacters;
  if (preload) {
    cache = NewSentenceIndexes();
    recentSentenceIndexes_ = cache;
  }
  futures_[name] = TLSentencePreparation{future, cache};
  if (!prepareModels_) {
    return;  // the promise is dropped here, so the future holds a broken promise
  }
  std::weak_ptr<bool> alive = alive_;
  platform::AsyncGlobal(
      queueClass,
      [load = services_.loadSchema, tables = tables_, preferences = preferences_, name, alive, this,
       options = inputOptions_, model = model_, promise, preload, cache, selected] {
        const sentence_host::TLFreedMemoryOnExit release;
        const TLBackgroundLoadTurn turn(selected);
        std::shared_ptr<const core::SchemaLexicon> lexicon;
        try {
          lexicon = load(tables, preferences, name);
        } catch (...) {
          promise->set_exception(std::current_exception());
          return;
        }
        OnMain(alive, this, [name, lexicon](TolvaneSchemaCatalog& catalog) {
          catalog.installConstructionLoad(name, lexicon);
        });
        std::shared_ptr<const PreparedSentence> prepared;
        try {
          const core::RuntimeSentenceSettings settings =
              TLApplySentenceDecoderOptions(options, core::RuntimeSentenceSettings{});
          auto pinyin = core::LoadSharedPinyinLexicon(tables.parent_path(), false);
          prepared = core::RuntimeSentenceDecoder::Prepare(lexicon, pinyin, settings, model);
        } catch (...) {
          promise->set_exception(std::current_exception());
          return;
        }
        promise->set_value(prepared);
        if (preload) {
          OnMain(alive, this, [name, cache, prepared](TolvaneSchemaCatalog& catalog) {
            catalog.checkCommonPreload(name, cache, prepared);
          });
        }
      });
}

void TolvaneSchemaCatalog::checkCommonPreload(
    const std::string& name, const std::shared_ptr<sentence_host::SentenceIndexCache>& cache,
    const std::shared_ptr<const PreparedSentence>& prepared) {
  if (recentSentenceIndexes_ != cache || epoch(name) != 0 || name != selectedName_ ||
      !usesSentenceEngine(name) ||
      OptionText(inputOptions_, "sentenceCharacterSet") != kCommonCharacters) {
    return;
  }
  platform::AsyncGlobal(QueueClass::kUserInitiated, [cache, prepared, options = inputOptions_] {
    const sentence_host::TLFreedMemoryOnExit release;
    const TLBackgroundLoadTurn turn(true);
    try {
      cache->Get(prepared, TLApplySentenceDecoderOptions(options, prepared->settings), true);
    } catch (...) {
      platform::LogToSystem("Tolvane common character index could not be preloaded");
    }
  });
}

void TolvaneSchemaCatalog::post(const char* name, nlohmann::json userInfo) {
  platform::NotificationCenter::Default().Post({name, this, std::move(userInfo)});
}

}  // namespace tolvane::catalog
