#pragma once

// Per-schema cache of prepared sentence data derived for a session's decoder settings: the data
// for the whole lexicon and the data for the lexicon restricted to the common characters, each
// for the settings last asked for. Sessions of one schema share one cache, so switching to the
// common characters and back builds nothing twice. Always held through a shared pointer.

#include <memory>
#include <mutex>

#include "core/sentence/runtime_sentence_decoder.h"
#include "core/sentence/runtime_sentence_settings.h"
#include "core/table/lexicon/schema_lexicon.h"

namespace tolvane::sentence_host {

// Whether two settings give the same prepared data: same optimal-code limit, same whitelist
// entries and the same character-set object (or both none). Nothing else counts.
bool SameSentenceIndexSettings(const core::RuntimeSentenceSettings& a,
                               const core::RuntimeSentenceSettings& b);

class SentenceIndexCache {
 public:
  using PreparedLexicon = core::RuntimeSentenceDecoder::PreparedLexicon;

  SentenceIndexCache() = default;
  SentenceIndexCache(const SentenceIndexCache&) = delete;
  SentenceIndexCache& operator=(const SentenceIndexCache&) = delete;

  // The data to decode with. `prepared` itself when it was built with the same settings (and
  // `commonOnly` is off); otherwise the entry derived from it, built under the lock when missing
  // or made for other settings. A new `prepared` drops every entry. With `commonOnly` the
  // settings' character set becomes the built-in common characters. Preparation errors pass
  // through; a null `prepared` throws std::invalid_argument "Sentence schema is required".
  std::shared_ptr<const PreparedLexicon> Get(const std::shared_ptr<const PreparedLexicon>& prepared,
                                             core::RuntimeSentenceSettings settings,
                                             bool commonOnly);

 private:
  std::shared_ptr<const core::SchemaLexicon> CommonLexicon(const PreparedLexicon& prepared,
                                                           const core::CharacterSet& set);

  std::mutex mutex_;
  std::shared_ptr<const PreparedLexicon> base_;
  std::shared_ptr<const PreparedLexicon> fullEntry_;
  std::shared_ptr<const PreparedLexicon> commonEntry_;
  std::shared_ptr<const core::SchemaLexicon> commonLexicon_;
};

}  // namespace tolvane::sentence_host
