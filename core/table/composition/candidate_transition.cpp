/*
 * Ends a composition on a punctuation key and works out what that key types or starts after the
 * committed text. The head is the prefix plus the candidate's output; the follow-up is tried in a
 * fixed order, and the two are joined into one result. The prefix and candidate must not view text
 * held by either composition, because both are cleared before the views are read.
 */
#include "core/table/composition/candidate_transition.h"

#include <stdexcept>

#include "core/table/composition/candidate_output.h"
#include "core/table/composition/composition_result.h"
#include "core/table/keys/virtual_keys.h"
#include "core/table/output/chinese_punctuation.h"

namespace tolvane::core {

PostProcessResult CommitCandidateThenSymbol(
    std::int32_t key, bool shift, std::u16string_view candidate, OrdinaryComposition& ordinary,
    PinyinComposition& pinyin, const SchemaLexicon& schema, const CompactLexicon& pinyinLexicon,
    const OrdinarySettings& settings, bool reverseLookup, OutputState& state,
    const OutputContext& context, std::u16string_view prefix, bool pinyinWithoutCandidate) {
  // The key is checked against a copy, so a throw leaves both compositions and the caller's state
  // as they were.
  OutputState probe = state;
  if (!ResolveChineseSymbol(key, settings.englishPunctuation, settings.slashIsDunhao, probe)) {
    throw std::invalid_argument("Candidate transition requires a plain-symbol key");
  }
  ordinary.Clear();
  pinyin.Clear();

  const bool toPinyin = key == kVirtualKeyGrave && !shift && reverseLookup;
  const bool pinyinAvailable = pinyinLexicon.CodeCount() > 0;
  const bool goOn = !candidate.empty() || !prefix.empty() ||
                    (toPinyin && pinyinAvailable && pinyinWithoutCandidate);
  if (!goOn) {
    return CommittedResult(std::u16string());
  }
  const std::u16string head = JoinOutputTexts(
      prefix, candidate.empty() ? std::u16string() : CandidateOutputText(candidate, context));

  PostProcessResult next;
  std::optional<std::u16string> shifted;
  // A short-symbol code wins over the key's shifted symbol, and a pinyin lookup wins over the
  // plain backquote symbol.
  if (auto started = ordinary.StartShortSymbol(key, shift, schema, settings, context)) {
    next = std::move(*started);
  } else if (shift && (shifted = ResolveShiftChineseSymbol(key, settings.englishPunctuation))) {
    next = CommittedResult(std::move(*shifted));
  } else if (toPinyin && pinyinAvailable) {
    next = pinyin.Start();
  } else {
    next = CommittedResult(
        ResolveChineseSymbol(key, settings.englishPunctuation, settings.slashIsDunhao, state)
            .value_or(std::u16string()));
  }
  if (!next.commit.empty()) {
    next.commit = ShapeFollowingSymbol(head, next.commit, context);
  }
  next.commit = JoinOutputTexts(head, next.commit);
  // With text committed ahead of it, the result reports the commit alone. The composition started
  // above is not cleared here, only its fields in the result.
  if (!head.empty() && next.composing) {
    next.composition.clear();
    next.composing = false;
  }
  return next;
}

}  // namespace tolvane::core
