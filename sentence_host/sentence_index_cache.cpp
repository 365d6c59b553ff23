/*
 * Keeps, for one base lexicon at a time, the last data prepared for the full lexicon and for the
 * common characters. Get tries the caller's own data first, then the matching entry, and prepares
 * only when both fail. Preparation runs with the mutex held, so a second session asking for the
 * same data waits and then finds it ready.
 */
#include "sentence_host/sentence_index_cache.h"

#include <stdexcept>
#include <utility>

#include "core/table/lexicon/character_set.h"
#include "sentence_host/freed_memory.h"

namespace tolvane::sentence_host {

bool SameSentenceIndexSettings(const core::RuntimeSentenceSettings& a,
                               const core::RuntimeSentenceSettings& b) {
  return a.optimalLimit == b.optimalLimit && a.whitelist == b.whitelist &&
         a.characterFilter == b.characterFilter;
}

std::shared_ptr<const SentenceIndexCache::PreparedLexicon> SentenceIndexCache::Get(
    const std::shared_ptr<const PreparedLexicon>& prepared, core::RuntimeSentenceSettings settings,
    bool commonOnly) {
  if (!prepared || !prepared->schema) {
    throw std::invalid_argument("Sentence schema is required");
  }
  if (commonOnly) {
    settings.characterFilter = core::CharacterSet::Bundled();
  } else if (SameSentenceIndexSettings(prepared->settings, settings)) {
    return prepared;
  }
  std::shared_ptr<const PreparedLexicon> built;
  {
    std::lock_guard lock(mutex_);
    // The comparison is by address. base_ keeps the old object alive, so a new one can't turn up
    // at the same address and pass for it.
    if (base_ != prepared) {
      base_ = prepared;
      commonLexicon_.reset();
      fullEntry_.reset();
      commonEntry_.reset();
    }
    std::shared_ptr<const PreparedLexicon>& entry = commonOnly ? commonEntry_ : fullEntry_;
    if (entry && SameSentenceIndexSettings(entry->settings, settings)) {
      return entry;
    }
    std::shared_ptr<const core::SchemaLexicon> source =
        commonOnly ? CommonLexicon(*prepared, *settings.characterFilter) : prepared->schema;
    // A throwing preparation leaves the previous entry in place, because the assignment happens
    // only after success.
    entry = core::RuntimeSentenceDecoder::Prepare(std::move(source), prepared->pinyin, settings,
                                                  prepared->modelPath);
    // entry refers to a member that another thread may replace once the lock is gone, so the
    // result is copied out first.
    built = entry;
  }
  // The preparation freed far more than it keeps; the pages go back to the system.
  TLReturnFreedMemory();
  return built;
}

std::shared_ptr<const core::SchemaLexicon> SentenceIndexCache::CommonLexicon(
    const PreparedLexicon& prepared, const core::CharacterSet& set) {
  // Runs with mutex_ held by Get. The filtered lexicon depends on the base alone, so it outlives a
  // change of settings and `set` is read only when it has to be built.
  if (!commonLexicon_) {
    core::SchemaLexicon filtered{core::FilterCharacters(prepared.schema->lexicon, set, true),
                                 prepared.schema->constructCodes, prepared.schema->metadata,
                                 prepared.schema->supplements};
    commonLexicon_ = std::make_shared<const core::SchemaLexicon>(std::move(filtered));
  }
  return commonLexicon_;
}

}  // namespace tolvane::sentence_host
