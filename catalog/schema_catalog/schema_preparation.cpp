// The start-up load and the background preparation that the catalog's construction starts.
#include "catalog/schema_catalog/schema_preparation.h"

#include <algorithm>
#include <exception>
#include <future>

#include "catalog/library/native_schema_library.h"
#include "catalog/schema_catalog/applied_settings.h"
#include "catalog/schema_catalog/background_load_turn.h"
#include "catalog/schema_catalog/option_values.h"
#include "catalog/schema_catalog/schema_catalog.h"
#include "catalog/schema_catalog/schema_rediscovery.h"
#include "catalog/schema_catalog/schema_reloads.h"
#include "catalog/schema_catalog/sentence_model_policy.h"
#include "catalog/settings/input_option_conversions.h"
#include "core/table/composition/pinyin_reverse_lookup.h"
#include "platform/dispatch.h"
#include "platform/system_log.h"
#include "sentence_host/freed_memory.h"

namespace tolvane::catalog {

namespace fs = std::filesystem;
using platform::QueueClass;

namespace {

constexpr char kCommonCharacters[] = "常用字集";
constexpr char kStartupLoadFailed[] = "自定义码表无法加载，请检查文件后重载。";

}  // namespace

// Holds references only, so all seven objects must outlive this one. Work sent to other queues
// checks shared_.alive before it comes back to them.
SchemaPreparation::SchemaPreparation(TolvaneSchemaCatalog& catalog, const CatalogShared& shared,
                                     LoadedSchemas& loaded, const SchemaRediscovery& library,
                                     SchemaReloads& reloads, const SentenceModelPolicy& model,
                                     AppliedSettings& applied)
    : catalog_(catalog),
      shared_(shared),
      loaded_(loaded),
      library_(library),
      reloads_(reloads),
      model_(model),
      applied_(applied) {}

// Loads one ordinary table. If the selected schema is a Rime one or uses the sentence engine, the
// last ordinary schema is loaded in its place and the selection stays as it is.
void SchemaPreparation::loadStartupSchema() {
  const std::string selected = catalog_.selectedName();
  std::string candidate = catalog_.usesSentenceEngine(selected) || catalog_.isRime(selected)
                              ? catalog_.lastOrdinaryName()
                              : selected;
  // A candidate without an entry in the library gives way to the first listed schema; with an
  // empty library nothing is loaded.
  if (!library_.lists(candidate)) {
    if (library_.nativeNames().empty()) {
      return;
    }
    candidate = library_.nativeNames().front();
  }
  // The selection moves only if a native schema has vanished: with A selected but no longer listed
  // and B as candidate, B becomes selected. Rime schemas are exempt, as they are not judged by the
  // native list.
  if (!catalog_.isRime(selected) && !library_.lists(selected)) {
    applied_.select(candidate);
  }
  const auto& load = shared_.services.loadSchema;
  try {
    loaded_.install(candidate, load(shared_.tables, shared_.preferences, candidate));
  } catch (...) {
    const auto& builtin = TLBuiltinNativeSchemas();
    // Only a schema outside the built-in list may fail here and leave just an error text; the
    // failure of a built-in one goes on to the caller.
    if (std::find(builtin.begin(), builtin.end(), candidate) != builtin.end()) {
      throw;
    }
    reloads_.setPreparationError(candidate, kStartupLoadFailed);
    // If the default itself has just failed, a second load would only repeat the failure.
    if (candidate != kDefaultSchemaName && library_.lists(kDefaultSchemaName)) {
      loaded_.install(kDefaultSchemaName,
                      load(shared_.tables, shared_.preferences, kDefaultSchemaName));
    }
  }
}

// Must follow loadStartupSchema(): the table installed there is recognised by hasLexicon() and not
// loaded a second time.
void SchemaPreparation::startBackgroundPreparation() {
  if (shared_.prepareModels) {
    startPinyinLoad();
  }
  const std::vector<std::string> snapshot = library_.nativeNames();
  for (const std::string& name : snapshot) {
    if (catalog_.isSentence(name)) {
      startSentencePreparation(name);
    } else if (shared_.prepareModels && !loaded_.hasLexicon(name)) {
      startOrdinaryLoad(name);
    }
  }
}

void SchemaPreparation::startPinyinLoad() {
  std::weak_ptr<bool> alive = shared_.alive;
  platform::AsyncGlobal(QueueClass::kUtility, [root = shared_.tables.parent_path(), alive, this] {
    // Locals are destroyed in reverse order, so the worker's reference to the table goes first,
    // then the turn, and release acts last, when the memory can really be free.
    const sentence_host::TLFreedMemoryOnExit release;
    const TLBackgroundLoadTurn turn(false);
    std::shared_ptr<const core::CompactLexicon> pinyin;
    try {
      pinyin = core::LoadSharedPinyinLexicon(root, false);
    } catch (...) {
      platform::LogToSystem("Tolvane pinyin table preparation failed");
    }
    // Also runs after a failure, and then hands over a null pointer.
    OnMainWhileAlive(alive, [this, pinyin] { loaded_.setPinyin(pinyin); });
  });
}

void SchemaPreparation::startOrdinaryLoad(const std::string& name) {
  std::weak_ptr<bool> alive = shared_.alive;
  platform::AsyncGlobal(
      QueueClass::kUtility, [load = shared_.services.loadSchema, tables = shared_.tables,
                             preferences = shared_.preferences, name, alive, this] {
        const sentence_host::TLFreedMemoryOnExit release;
        const TLBackgroundLoadTurn turn(false);
        std::shared_ptr<const core::SchemaLexicon> lexicon;
        try {
          lexicon = load(tables, preferences, name);
        } catch (const std::exception&) {
          platform::LogToSystem("Tolvane: a bundled schema is unavailable");
          // Nothing is installed after a failure, so hasLexicon() stays false for this schema
          // until some other load succeeds.
          return;
        }
        OnMainWhileAlive(alive, [this, name, lexicon] { installConstructionLoad(name, lexicon); });
      });
}

void SchemaPreparation::installConstructionLoad(
    const std::string& name, std::shared_ptr<const core::SchemaLexicon> lexicon) {
  // Epoch 0 means that no reload has begun since construction. If one raised it to 1 while this
  // load was running, the late table is dropped and cannot overwrite the newer one.
  if (loaded_.epoch(name) == 0) {
    loaded_.install(name, std::move(lexicon));
  }
}

// Stores a future for the schema at once and lets a worker fulfil it later with the prepared data
// or with the exception that stopped it.
void SchemaPreparation::startSentencePreparation(const std::string& name) {
  // A promise cannot be copied, so the closure shares it through a pointer; the shared future lets
  // several readers ask for the same result.
  auto promise = std::make_shared<std::promise<std::shared_ptr<const PreparedSentence>>>();
  SentenceFuture future = promise->get_future().share();
  // Only the selected schema that really runs on the sentence engine gets the faster queue and the
  // preferred turn; the others wait at utility level.
  const bool selected = name == catalog_.selectedName() && catalog_.usesSentenceEngine(name);
  const QueueClass queueClass = selected ? QueueClass::kUserInitiated : QueueClass::kUtility;
  SentenceIndexes cache;
  const bool preload =
      shared_.prepareModels && selected &&
      OptionText(catalog_.inputOptions(), "sentenceCharacterSet") == kCommonCharacters;
  if (preload) {
    cache = NewSentenceIndexes();
    loaded_.keepIndexes(cache);
  }
  // The entry is stored before the work is queued, so that a query made meanwhile finds a pending
  // future and not an invalid one.
  loaded_.setPreparation(name, TLSentencePreparation{future, cache});
  if (!shared_.prepareModels) {
    return;  // the promise is dropped here, so the future holds a broken promise
  }
  std::weak_ptr<bool> alive = shared_.alive;
  platform::AsyncGlobal(queueClass, [load = shared_.services.loadSchema, tables = shared_.tables,
                                     preferences = shared_.preferences, name, alive, this,
                                     options = catalog_.inputOptions(), model = model_.model(),
                                     promise, preload, cache, selected] {
    const sentence_host::TLFreedMemoryOnExit release;
    const TLBackgroundLoadTurn turn(selected);
    std::shared_ptr<const core::SchemaLexicon> lexicon;
    try {
      lexicon = load(tables, preferences, name);
    } catch (...) {
      // The exception travels through the future; isReady() turns it into false and
      // sentenceStatus() into a text.
      promise->set_exception(std::current_exception());
      return;
    }
    // The plain table is delivered before the sentence data is built, so it can be used even if
    // PrepareSentenceData() fails afterwards.
    OnMainWhileAlive(alive, [this, name, lexicon] { installConstructionLoad(name, lexicon); });
    std::shared_ptr<const PreparedSentence> prepared;
    try {
      prepared = PrepareSentenceData(lexicon, options, tables.parent_path(), model);
    } catch (...) {
      promise->set_exception(std::current_exception());
      return;
    }
    // Fulfilled before the preload is considered, so nobody who waits for the sentence data also
    // waits for the index.
    promise->set_value(prepared);
    if (preload) {
      OnMainWhileAlive(
          alive, [this, name, cache, prepared] { checkCommonPreload(name, cache, prepared); });
    }
  });
}

void SchemaPreparation::checkCommonPreload(
    const std::string& name, const SentenceIndexes& cache,
    const std::shared_ptr<const PreparedSentence>& prepared) {
  const InputOptions& options = catalog_.inputOptions();
  // Time has passed since the preload was planned. If the indexes were replaced, the schema
  // reloaded, or the selection or character set changed, the index would be built for settings no
  // longer in use.
  if (!loaded_.keepsIndexes(cache) || loaded_.epoch(name) != 0 || name != catalog_.selectedName() ||
      !catalog_.usesSentenceEngine(name) ||
      OptionText(options, "sentenceCharacterSet") != kCommonCharacters) {
    return;
  }
  // Capturing options copies the whole object behind the reference, so the worker does not read
  // the catalog's live options.
  platform::AsyncGlobal(QueueClass::kUserInitiated, [cache, prepared, options] {
    const sentence_host::TLFreedMemoryOnExit release;
    const TLBackgroundLoadTurn turn(true);
    try {
      // The return value is dropped: the call is made for what it leaves in the cache, and a
      // failure is only logged.
      cache->Get(prepared, TLApplySentenceDecoderOptions(options, prepared->settings), true);
    } catch (...) {
      platform::LogToSystem("Tolvane common character index could not be preloaded");
    }
  });
}

}  // namespace tolvane::catalog
