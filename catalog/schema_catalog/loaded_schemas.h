#pragma once

// The catalog's loaded data: the installed native lexicons, the sentence preparations with the
// index cache handed out last, and the shared pinyin lexicon; and the two counters of each
// schema, both 0 until first raised. The epoch counts the loads started for a schema, so that
// only the newest one lands; the generation counts the lexicons installed by reloads, so that
// sessions notice that the one they hold is outdated. Main thread only.

#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "catalog/settings/settings_document.h"
#include "core/sentence/runtime_sentence_decoder.h"
#include "core/table/lexicon/compact_lexicon.h"
#include "core/table/lexicon/schema_lexicon.h"
#include "sentence_host/sentence_index_cache.h"

namespace tolvane::catalog {

using PreparedSentence = core::RuntimeSentenceDecoder::PreparedLexicon;
using SentenceFuture = std::shared_future<std::shared_ptr<const PreparedSentence>>;
using SentenceIndexes = std::shared_ptr<sentence_host::SentenceIndexCache>;

// The catalog's record of one sentence schema's preparation.
struct TLSentencePreparation {
  SentenceFuture future;
  std::weak_ptr<sentence_host::SentenceIndexCache>
      indexes;  // the cache handed out for this preparation
};

// A new empty index cache whose last release destroys it on the utility queue, never on the
// releasing thread.
SentenceIndexes NewSentenceIndexes();

// The sentence data of `lexicon` with the pinyin tables of the data root `root`, the decoder
// settings of `options` and the five-gram `model`; throws what the preparation throws. Runs on
// any thread.
std::shared_ptr<const PreparedSentence> PrepareSentenceData(
    const std::shared_ptr<const core::SchemaLexicon>& lexicon, const InputOptions& options,
    const std::filesystem::path& root, const std::filesystem::path& model);

class LoadedSchemas {
 public:
  // The installed lexicon of `name`, null before its first load.
  std::shared_ptr<const core::SchemaLexicon> lexicon(std::string_view name) const;
  bool hasLexicon(std::string_view name) const;
  void install(const std::string& name, std::shared_ptr<const core::SchemaLexicon> lexicon);
  void drop(const std::string& name);

  // The preparation's future (invalid without an entry), handing out its index cache in
  // `indexes` when given; the cache handed out last is kept alive.
  SentenceFuture sentence(std::string_view name, SentenceIndexes* indexes);
  void setPreparation(const std::string& name, TLSentencePreparation preparation);
  void forgetPreparation(std::string_view name);
  void keepIndexes(SentenceIndexes cache);
  bool keepsIndexes(const SentenceIndexes& cache) const;

  std::uint64_t epoch(std::string_view name) const;
  // Starts a load of `name`: raises its epoch and gives the new one.
  std::uint64_t newEpoch(const std::string& name);
  std::uint64_t generation(std::string_view name) const;
  void raiseGeneration(const std::string& name);

  const std::shared_ptr<const core::CompactLexicon>& pinyin() const { return pinyin_; }
  void setPinyin(std::shared_ptr<const core::CompactLexicon> pinyin) {
    pinyin_ = std::move(pinyin);
  }

 private:
  std::map<std::string, std::shared_ptr<const core::SchemaLexicon>> schemas_;
  std::map<std::string, TLSentencePreparation> futures_;
  SentenceIndexes recentIndexes_;
  std::map<std::string, std::uint64_t> epochs_;
  std::map<std::string, std::uint64_t> generations_;
  std::shared_ptr<const core::CompactLexicon> pinyin_;
};

}  // namespace tolvane::catalog
