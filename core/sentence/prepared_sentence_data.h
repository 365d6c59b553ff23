#pragma once

// Everything a sentence decoder needs that depends only on the schema and a few settings,
// prepared once in the background and shared as a pointer to const: the sentence lexicon of the
// schema's table and the pinyin reverse-lookup table, the supplement automaton, the settings it
// was built with, the model path and, for a five-gram model file, the opened model.
//
// The decoder exposes these as RuntimeSentenceDecoder::PreparedLexicon, ::Prepare and
// ::BuildLexicon.

#include <filesystem>
#include <memory>

#include "core/sentence/runtime_sentence_settings.h"
#include "core/sentence/sentence_fivegram_model.h"
#include "core/sentence/sentence_lexicon.h"
#include "core/table/lexicon/compact_lexicon.h"
#include "core/table/lexicon/schema_lexicon.h"
#include "core/table/lexicon/sentence_supplement.h"

namespace tolvane::core {

struct PreparedSentenceLexicon {
  // Builds `lexicon` and `supplements`; `schema`, `pinyin` and `modelPath` stay empty. Building
  // errors propagate ("Invalid surrogate", "Too many sentence supplement states").
  PreparedSentenceLexicon(const SchemaLexicon& schemaLexicon, const RuntimeSentenceSettings& with,
                          const CompactLexicon* pinyinLexicon);

  std::shared_ptr<const SchemaLexicon> schema;   // null when made by the constructor alone
  std::shared_ptr<const CompactLexicon> pinyin;  // may be null
  RuntimeSentenceSettings settings;
  std::filesystem::path modelPath;  // empty when made by the constructor alone
  SentenceLexicon lexicon;
  SentenceSupplementMatcher supplements;
  std::unique_ptr<SentenceFivegramModel> fivegram;  // set by Prepare for a five-gram file only
};

// The sentence lexicon of a table: each code's commit texts in rank order, the frequent set from
// the default character ranks (settings.optimalLimit), and the pinyin codes when given.
SentenceLexicon BuildSentenceLexicon(const CompactLexicon& table,
                                     const RuntimeSentenceSettings& settings,
                                     const CompactLexicon* pinyin);

// Makes or reuses prepared data through one process-wide cache of weak pointers. Data matches
// when schema, pinyin table and character filter are the same objects, the model paths are equal
// and optimalLimit and whitelist agree; no other setting takes part. A model file that does not
// begin with "NRSKNM01" is opened as a five-gram model, and its errors propagate ("Cannot open
// nonempty read-only model", "Invalid NRSKNM03 fivegram model") with nothing cached. A null
// schema throws std::invalid_argument "Sentence schema is required".
std::shared_ptr<const PreparedSentenceLexicon> PrepareSentenceData(
    const std::shared_ptr<const SchemaLexicon>& schema,
    const std::shared_ptr<const CompactLexicon>& pinyin, const RuntimeSentenceSettings& settings,
    const std::filesystem::path& modelPath);

}  // namespace tolvane::core
