#pragma once

// Table codes typed inside whole-sentence input (codes that begin with ';', '/' or '['): feeds a
// sentence key to the table session and describes that session's composition as an update.

#include <functional>

#include "core/table/composition/chinese_input_session.h"
#include "core/table/lexicon/compact_lexicon.h"
#include "core/table/lexicon/schema_lexicon.h"
#include "core/table/output/output_context.h"
#include "core/table/settings/ordinary_settings.h"
#include "core/table/settings/selection_keys.h"
#include "sentence_host/sentence_key.h"
#include "sentence_host/sentence_update.h"

namespace tolvane::sentence_host {

class SentenceShortSymbols {
 public:
  // The pinyin table, or one process-wide empty table when there is none.
  static const core::CompactLexicon& PinyinTable(const core::CompactLexicon* pinyin);

  // Applies one key; a selection index picks that candidate of the current page. Random choices
  // made while committing draw from `context`'s own generator. Exceptions of the table session
  // pass through, the session unchanged.
  static SentenceUpdate Apply(const SentenceKey& key, core::ChineseInputSession& session,
                              const core::SchemaLexicon& schema, const core::CompactLexicon* pinyin,
                              const core::OrdinarySettings& settings,
                              const core::SelectionKeys& keys, bool reverseLookup,
                              core::OutputContext& context);

  // The display of the session's composition; random choices shown here do not advance the
  // caller's generator.
  static SentenceUpdate Snapshot(core::ChineseInputSession& session,
                                 const core::SchemaLexicon& schema,
                                 const core::CompactLexicon* pinyin,
                                 const core::OrdinarySettings& settings,
                                 core::OutputContext context);
};

}  // namespace tolvane::sentence_host
