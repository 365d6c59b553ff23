#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/table/composition/candidate_pages.h"
#include "core/table/lexicon/schema_lexicon.h"
#include "core/table/output/output_context.h"
#include "core/table/output/output_state.h"
#include "core/table/output/post_process_result.h"
#include "core/table/output/send_history.h"
#include "core/table/settings/ordinary_settings.h"
#include "core/table/settings/selection_keys.h"

namespace tolvane::core {

// Plain table input: the letters of one shape code (or a short-symbol character followed by
// letters), shown a page at a time from the schema's lexicon. A plain value that owns no lexicon;
// every key answers with a PostProcessResult, or none when the key is not taken.
class OrdinaryComposition {
 public:
  void Clear();
  // Restores a code as it stands (no validation), on its first page.
  void Import(std::u16string_view raw);
  void ResetPage() { tracker_.Reset(); }

  const std::u16string& Code() const { return code_; }

  PostProcessResult State(std::u16string commit) const;
  PostProcessResult Complete(std::u16string commit);

  // The current page of the code; moves the tracker when the candidate list shrank.
  CandidatePage Page(const SchemaLexicon& schema, const OrdinarySettings& settings);

  // `letter` must be "a" to "z".
  PostProcessResult AppendLetter(char16_t letter, const SchemaLexicon& schema,
                                 const OrdinarySettings& settings, const OutputContext& context);
  std::optional<PostProcessResult> StartShortSymbol(std::int32_t key, bool shift,
                                                    const SchemaLexicon& schema,
                                                    const OrdinarySettings& settings,
                                                    const OutputContext& context);
  std::optional<PostProcessResult> EditKey(std::int32_t key, bool shift,
                                           const SchemaLexicon& schema,
                                           const OrdinarySettings& settings,
                                           const SelectionKeys& keys, const OutputContext& context);
  // One key press. Backquote while composing gives none: the caller commits the first candidate
  // and enters pinyin reverse lookup.
  std::optional<PostProcessResult> KeyDown(std::int32_t key, bool shift,
                                           const SchemaLexicon& schema,
                                           const OrdinarySettings& settings,
                                           const SelectionKeys& keys, OutputState& state,
                                           SendHistory& history, const OutputContext& context);

 private:
  // The same steps on the page already read for this key (reading it again gives the same).
  PostProcessResult AppendLetterOn(const CandidatePage& page, char16_t letter,
                                   const SchemaLexicon& schema, const OrdinarySettings& settings,
                                   const OutputContext& context);
  std::optional<PostProcessResult> EditKeyOn(const CandidatePage& page, std::int32_t key,
                                             bool shift, const SchemaLexicon& schema,
                                             const OrdinarySettings& settings,
                                             const SelectionKeys& keys,
                                             const OutputContext& context);
  std::optional<PostProcessResult> CommitThenPunctuation(
      std::int32_t key, bool shift, const CandidatePage& page, const SchemaLexicon& schema,
      const OrdinarySettings& settings, OutputState& state, const OutputContext& context);
  PostProcessResult CommitNth(const CandidatePage& page, std::size_t index,
                              std::u16string_view suffix, const OutputContext& context);

  std::u16string code_;
  CandidatePageTracker tracker_;
};

}  // namespace tolvane::core
