/*
 * Stores lexicons, sentence futures and load counters under schema names, and builds sentence data
 * from a lexicon. A preparation refers to its index cache only weakly, while one strong slot
 * shared by all schemas holds the cache kept last; an older cache lives on only while someone else
 * holds it.
 */
#include "catalog/schema_catalog/loaded_schemas.h"

#include "catalog/settings/input_option_conversions.h"
#include "core/table/composition/pinyin_reverse_lookup.h"
#include "platform/dispatch.h"

namespace tolvane::catalog {
namespace {

// Looks up with find, so asking about an unknown schema gives 0 without adding an entry.
template <typename Counters>
std::uint64_t Count(const Counters& counters, std::string_view name) {
  const auto it = counters.find(std::string(name));
  return it == counters.end() ? 0 : it->second;
}

}  // namespace

SentenceIndexes NewSentenceIndexes() {
  return SentenceIndexes(new sentence_host::SentenceIndexCache,
                         [](sentence_host::SentenceIndexCache* cache) {
                           platform::AsyncGlobalAwaitedAtExit(platform::QueueClass::kUtility,
                                                              [cache] { delete cache; });
                         });
}

std::shared_ptr<const PreparedSentence> PrepareSentenceData(
    const std::shared_ptr<const core::SchemaLexicon>& lexicon, const InputOptions& options,
    const std::filesystem::path& root, const std::filesystem::path& model) {
  const core::RuntimeSentenceSettings settings =
      TLApplySentenceDecoderOptions(options, core::RuntimeSentenceSettings{});
  auto pinyin = core::LoadSharedPinyinLexicon(root, false);
  return core::RuntimeSentenceDecoder::Prepare(lexicon, pinyin, settings, model);
}

std::shared_ptr<const core::SchemaLexicon> LoadedSchemas::lexicon(std::string_view name) const {
  const auto it = schemas_.find(std::string(name));
  return it == schemas_.end() ? nullptr : it->second;
}

bool LoadedSchemas::hasLexicon(std::string_view name) const {
  return schemas_.contains(std::string(name));
}

void LoadedSchemas::install(const std::string& name,
                            std::shared_ptr<const core::SchemaLexicon> lexicon) {
  schemas_[name] = std::move(lexicon);
}

// Removes only the map's reference: other holders keep their lexicon, and the counters stay, so a
// later load does not repeat an epoch.
void LoadedSchemas::drop(const std::string& name) {
  schemas_.erase(name);
}

SentenceFuture LoadedSchemas::sentence(std::string_view name, SentenceIndexes* indexes) {
  if (indexes) {
    // Cleared first so that a caller reusing its pointer gets null, not another schema's cache,
    // when there is no entry.
    indexes->reset();
  }
  const auto it = futures_.find(std::string(name));
  if (it == futures_.end()) {
    return {};
  }
  // Reuses a cache that is still held somewhere. Asking for A, then B, moves the kept slot to B;
  // if nobody else holds A's cache, the next request for A creates an empty one.
  SentenceIndexes cache = it->second.indexes.lock();
  if (!cache) {
    cache = NewSentenceIndexes();
    it->second.indexes = cache;
  }
  recentIndexes_ = cache;
  if (indexes) {
    *indexes = cache;
  }
  return it->second.future;
}

void LoadedSchemas::setPreparation(const std::string& name, TLSentencePreparation preparation) {
  futures_[name] = std::move(preparation);
}

void LoadedSchemas::forgetPreparation(std::string_view name) {
  const auto it = futures_.find(std::string(name));
  if (it == futures_.end()) {
    return;
  }
  // Gives up the kept cache only when it belongs to this preparation; another schema's stays. This
  // must precede the erase, which invalidates the iterator.
  if (recentIndexes_ && recentIndexes_ == it->second.indexes.lock()) {
    recentIndexes_.reset();
  }
  futures_.erase(it);
}

void LoadedSchemas::keepIndexes(SentenceIndexes cache) {
  recentIndexes_ = std::move(cache);
}

bool LoadedSchemas::keepsIndexes(const SentenceIndexes& cache) const {
  return recentIndexes_ == cache;
}

std::uint64_t LoadedSchemas::epoch(std::string_view name) const {
  return Count(epochs_, name);
}

std::uint64_t LoadedSchemas::newEpoch(const std::string& name) {
  // A first load gets 1; a second one started before it lands gets 2, so the first no longer
  // matches epoch().
  return ++epochs_[name];
}

std::uint64_t LoadedSchemas::generation(std::string_view name) const {
  return Count(generations_, name);
}

void LoadedSchemas::raiseGeneration(const std::string& name) {
  ++generations_[name];
}

}  // namespace tolvane::catalog
