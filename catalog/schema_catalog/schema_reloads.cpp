// Reloads of single schemas and of the pinyin tables.
#include "catalog/schema_catalog/schema_reloads.h"

#include <unistd.h>

#include <algorithm>
#include <exception>

#include "catalog/schema_catalog/schema_catalog.h"
#include "catalog/schema_catalog/schema_rediscovery.h"
#include "catalog/schema_catalog/sentence_model_policy.h"
#include "core/table/composition/pinyin_reverse_lookup.h"
#include "platform/dispatch.h"
#include "platform/system_log.h"
#include "sentence_host/freed_memory.h"

namespace tolvane::catalog {

using platform::QueueClass;

namespace {

// Sent as the "error" value of the reload notice and kept as the schema's status text. Its promise
// that the old snapshot stays holds because failReload installs nothing.
constexpr char kReloadFailed[] = "码表重载失败，旧快照保留；请检查文件后重新准备。";
// Sent as "decoderError" when the table was read but the sentence data was not prepared; the new
// lexicon is installed all the same.
constexpr char kDecoderFailed[] = "码表已读取，但整句解码器准备失败，原会话继续保留。";

}  // namespace

// What a reload hands back to the main queue.
struct SchemaReloads::LoadResult {
  std::string name;
  // The epoch drawn when the load started. finishReload compares it with the schema's current one
  // to tell whether this result may still land.
  std::uint64_t epoch = 0;
  std::shared_ptr<const core::SchemaLexicon> lexicon;
  // Taken on the calling thread at the start, so the worker need not ask the catalog.
  bool sentence = false;
  std::shared_ptr<const PreparedSentence> prepared;
  // Set only when the table loaded but its sentence data failed; a failed table load goes to
  // failReload and never produces a finished result.
  std::exception_ptr decoderFailure;
};

// Only stores references and calls nothing on them, which lets this object and SchemaRediscovery
// refer to each other during construction. All arguments must outlive it.
SchemaReloads::SchemaReloads(TolvaneSchemaCatalog& catalog, const CatalogShared& shared,
                             LoadedSchemas& loaded, SchemaRediscovery& library,
                             const SentenceModelPolicy& model)
    : catalog_(catalog), shared_(shared), loaded_(loaded), library_(library), model_(model) {}

// True means a reload was started, not that it succeeded; the outcome arrives later with the
// reload notice. Unlike reloadUserSchema it refuses while a preparation runs, so repeated retries
// do not pile up loads.
bool SchemaReloads::retryPreparation(std::string_view name) {
  const std::vector<std::string> listed = catalog_.names();
  if (name.empty() || std::find(listed.begin(), listed.end(), name) == listed.end() ||
      catalog_.isRime(name) || isPreparing(name)) {
    return false;
  }
  reloadUserSchema(name);
  return true;
}

// Starts a load on the utility queue and returns at once; an unlisted or Rime name is ignored. It
// does not wait for an earlier load of the same schema but overtakes it through the epoch.
void SchemaReloads::reloadUserSchema(std::string_view requested) {
  const std::string name(requested);
  const std::vector<std::string> listed = catalog_.names();
  if (std::find(listed.begin(), listed.end(), name) == listed.end() || catalog_.isRime(name)) {
    return;
  }
  preparingSchemas_.insert(name);
  preparationErrors_.erase(name);
  library_.acceptCurrentSchema(name);
  // From here every earlier load of this schema is stale. If load A is running when load B starts,
  // A later finds B's epoch in place of its own and drops its result, whichever of the two
  // finishes first.
  const std::uint64_t started = loaded_.newEpoch(name);
  std::weak_ptr<bool> alive = shared_.alive;
  // The worker gets copies of the loader, paths, options and model, because the main thread may
  // change the originals meanwhile. The captured this is used only back on the main queue, after
  // the alive check.
  platform::AsyncGlobal(
      QueueClass::kUtility,
      [load = shared_.services.loadSchema, tables = shared_.tables,
       preferences = shared_.preferences, name, started, sentence = catalog_.isSentence(name),
       options = catalog_.inputOptions(), model = model_.model(), alive, this] {
        LoadResult result{name, started, nullptr, sentence, nullptr, nullptr};
        try {
          result.lexicon = load(tables, preferences, name);
        } catch (...) {
          // Without a lexicon there is nothing to prepare, so the load ends here and the schema
          // keeps what it had.
          OnMainWhileAlive(alive, [this, name, started] { failReload(name, started); });
          return;
        }
        if (sentence) {
          try {
            result.prepared =
                PrepareSentenceData(result.lexicon, options, tables.parent_path(), model);
          } catch (...) {
            // Kept rather than reported here: a decoder failure must not discard the lexicon that
            // was just read.
            result.decoderFailure = std::current_exception();
          }
        }
        platform::AsyncMain([alive, this, result = std::move(result)]() mutable {
          if (alive.lock()) {
            finishReload(std::move(result));
          }
        });
      });
}

// Runs on the main queue. Installs the lexicon, then the sentence data, then raises the generation
// and posts the notices, so whoever reacts to them finds the new data in place.
void SchemaReloads::finishReload(LoadResult result) {
  if (loaded_.epoch(result.name) != result.epoch) {
    return;  // overtaken by a newer load
  }
  preparingSchemas_.erase(result.name);
  loaded_.install(result.name, result.lexicon);
  if (result.sentence) {
    // The outcome is already known, so the promise is settled at once and stored as a ready
    // future. A stored decoder failure is rethrown to whoever calls get on that future.
    std::promise<std::shared_ptr<const PreparedSentence>> promise;
    if (result.decoderFailure) {
      promise.set_exception(result.decoderFailure);
    } else {
      promise.set_value(result.prepared);
    }
    loaded_.forgetPreparation(result.name);
    loaded_.setPreparation(result.name, TLSentencePreparation{promise.get_future().share(), {}});
  }
  loaded_.raiseGeneration(result.name);
  shared_.post(kSettingsChangedNotification);
  nlohmann::json info = {{"schema", result.name}};
  if (result.decoderFailure) {
    info["decoderError"] = kDecoderFailed;
  }
  shared_.post(kLexiconReloadedNotification, std::move(info));
}

// A failure of an overtaken load is dropped too, or it would report an error over the newer load.
// A current one records its text and posts the notice, leaving lexicon and generation as they
// were.
void SchemaReloads::failReload(const std::string& name, std::uint64_t started) {
  if (loaded_.epoch(name) != started) {
    return;
  }
  preparingSchemas_.erase(name);
  preparationErrors_[name] = kReloadFailed;
  shared_.post(kLexiconReloadedNotification, {{"schema", name}, {"error", kReloadFailed}});
}

void SchemaReloads::externalLexiconChanged(const nlohmann::json& userInfo) {
  if (!userInfo.is_object()) {
    return;
  }
  // The sender's process id. With origin 4711, process 4711 ignores the notice and all others
  // reload; a missing or non-numeric origin counts as another process.
  const auto origin = userInfo.find("origin");
  if (origin != userInfo.end() && origin->is_number() &&
      origin->get<long long>() == static_cast<long long>(::getpid())) {
    return;  // this process reloaded already
  }
  const auto schemaName = userInfo.find("schema");
  if (schemaName != userInfo.end() && schemaName->is_string()) {
    reloadUserSchema(schemaName->get<std::string>());
  }
}

// One refresh at a time: a call made while one runs does nothing.
void SchemaReloads::refreshPinyinLexicon() {
  // Before the first load is installed, the start-up preparation is still reading the tables.
  if (refreshingPinyin_ || !loaded_.pinyin()) {
    return;
  }
  refreshingPinyin_ = true;
  std::weak_ptr<bool> alive = shared_.alive;
  platform::AsyncGlobal(QueueClass::kUtility, [root = shared_.tables.parent_path(), alive, this] {
    const sentence_host::TLFreedMemoryOnExit release;
    std::shared_ptr<const core::CompactLexicon> pinyin;
    try {
      pinyin = core::LoadSharedPinyinLexicon(root, false);  // unchanged files: the same lexicon
    } catch (...) {
      // The pointer stays null, and the main-queue step below still runs; it has to, since it
      // alone clears refreshingPinyin_.
      platform::LogToSystem("Tolvane pinyin table preparation failed");
    }
    OnMainWhileAlive(alive, [this, pinyin] {
      refreshingPinyin_ = false;
      if (!pinyin || pinyin == loaded_.pinyin()) {
        return;
      }
      // Set before the reloads below start. Only sentence schemas whose lexicon is already loaded
      // are reloaded.
      loaded_.setPinyin(pinyin);
      for (const std::string& name : catalog_.names()) {
        if (catalog_.isSentence(name) && loaded_.hasLexicon(name)) {
          reloadUserSchema(name);
        }
      }
    });
  });
}

void SchemaReloads::installAdjustedLexicon(std::string_view name,
                                           std::shared_ptr<const core::SchemaLexicon> lexicon) {
  const std::string key(name);
  // A reload that began before the adjustment read a file without it; it must not land.
  loaded_.newEpoch(key);
  loaded_.install(key, std::move(lexicon));
  loaded_.raiseGeneration(key);
}

bool SchemaReloads::isPreparing(std::string_view name) const {
  return preparingSchemas_.contains(std::string(name));
}

// Clears only the mark. A load still running is kept from landing by a new epoch, which the caller
// has to draw itself.
void SchemaReloads::stopPreparing(const std::string& name) {
  preparingSchemas_.erase(name);
}

// The pointer leads into the map: it stays valid until this schema's entry is erased, and its text
// changes when a new error is set.
const std::string* SchemaReloads::preparationError(std::string_view name) const {
  const auto it = preparationErrors_.find(std::string(name));
  return it == preparationErrors_.end() ? nullptr : &it->second;
}

void SchemaReloads::setPreparationError(const std::string& name, std::string text) {
  preparationErrors_[name] = std::move(text);
}

void SchemaReloads::clearPreparationError(const std::string& name) {
  preparationErrors_.erase(name);
}

}  // namespace tolvane::catalog
