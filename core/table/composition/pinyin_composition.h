#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/table/composition/candidate_pages.h"
#include "core/table/lexicon/compact_lexicon.h"
#include "core/table/output/output_context.h"
#include "core/table/output/output_state.h"
#include "core/table/output/post_process_result.h"
#include "core/table/output/send_history.h"
#include "core/table/settings/ordinary_settings.h"
#include "core/table/settings/selection_keys.h"

namespace tolvane::core {

// Commits a candidate followed by the symbol of a punctuation key; bound to
// CommitCandidateThenSymbol by the callers.
using PinyinSymbolHandler =
    std::function<PostProcessResult(std::int32_t key, bool shift, std::u16string candidate)>;

// Pinyin reverse lookup: while active the code is the marker "·" followed by the pinyin letters,
// and its candidates come from the pinyin lexicon.
class PinyinComposition {
 public:
  static constexpr char16_t kMarker = u'\u00B7';

  // Enters lookup: the code becomes the marker alone.
  PostProcessResult Start();
  void Clear();
  void ResetPage() { tracker_.Reset(); }

  const std::u16string& Code() const { return code_; }

  PostProcessResult State(std::u16string commit) const;
  PostProcessResult Complete(std::u16string commit);

  // The current page of the letters after the marker; moves the tracker.
  CandidatePage Page(const CompactLexicon& pinyinLexicon, const OrdinarySettings& settings);

  // One key while active; throws std::logic_error on an inactive composition.
  PostProcessResult KeyDown(std::int32_t key, bool shift, bool reverseLookup,
                            const CompactLexicon& pinyinLexicon, const OrdinarySettings& settings,
                            const SelectionKeys& keys, OutputState& state, SendHistory& history,
                            const PinyinSymbolHandler& handler, const OutputContext& context);

 private:
  PostProcessResult CommitNth(const CandidatePage& page, std::size_t index,
                              std::u16string_view suffix, const OutputContext& context);
  PostProcessResult EditKey(std::int32_t key, const OrdinarySettings& settings);
  std::optional<PostProcessResult> ChoiceKey(std::int32_t key, const CandidatePage& page,
                                             const OrdinarySettings& settings,
                                             const SelectionKeys& keys,
                                             const OutputContext& context);
  PostProcessResult HandOverToSymbol(std::int32_t key, bool shift, const CandidatePage& page,
                                     const PinyinSymbolHandler& handler);
  PostProcessResult TypingKey(std::int32_t key, bool shift, const CandidatePage& page,
                              const OrdinarySettings& settings, SendHistory& history,
                              const OutputContext& context);

  std::u16string code_;
  CandidatePageTracker tracker_;
};

}  // namespace tolvane::core
