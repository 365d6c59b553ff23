/*
 * Decides when letters typed past a complete code settle that the sentence of that code is
 * finished. The first such letter makes StartPending record the reading, provided KeptReadings and
 * Dominates leave no real rival. That Append and the later ones test the last word's code plus the
 * new letters, then wait, drop the record or turn it into a proposal. The record lives between
 * calls, so Append has to see the code grow one letter at a time.
 */
#include "core/sentence/input/sentence_empty_code_tracker.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/sentence/sentence_edges.h"

namespace tolvane::core {
namespace {

// Two kept readings are told apart only at this share of the model mass.
constexpr double kOnlyReadingShare = 0.99999;

bool IsAsciiLetter(char16_t unit) {
  return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
}

bool PicksRank(std::u16string_view raw) {
  return std::any_of(raw.begin(), raw.end(),
                     [](char16_t u) { return u == u'\'' || u == u';' || IsDecimalDigitUnit(u); });
}

// The first kept reading's softmax share of the model scores. Subtracting the top score first
// keeps exp from underflowing to zero on very negative scores. With two readings, a lead of 12
// gives about 0.999994 and passes, while a lead of 11 gives about 0.99998 and fails.
bool Dominates(const std::vector<const SentenceBeamState*>& kept) {
  double top = -INFINITY;
  for (const auto* c : kept)
    top = std::max(top, c->modelScore);
  double sum = 0;
  for (const auto* c : kept)
    sum += std::exp(c->modelScore - top);
  return sum > 0 && std::exp(kept.front()->modelScore - top) / sum >= kOnlyReadingShare;
}

bool ExtendsByLetter(const SentenceCommitContext& context, std::u16string_view raw) {
  const std::u16string_view before = context.raw;
  return context.allowed && !context.navigated && context.enabled &&
         raw.size() == before.size() + 1 && raw.starts_with(before) && IsAsciiLetter(raw.back());
}

// The candidates of the code before the new letter that may be committed for it.
std::vector<const SentenceBeamState*> KeptReadings(const SentenceLatticeResult& result,
                                                   std::u16string_view before) {
  // Without a backquote or a rank-picking unit in the code, only readings whose maxRank is at most
  // 1 qualify. The pointers returned point into `result`.
  const bool explicitRank = PicksRank(before);
  const bool backquote = before.find(u'`') != std::u16string_view::npos;
  std::vector<const SentenceBeamState*> kept;
  for (const auto& c : result.candidates) {
    if (backquote || explicitRank || c.maxRank <= 1)
      kept.push_back(&c);
  }
  return kept;
}

// A record of the code before the new letter, when it was complete and read one way beyond doubt.
std::optional<SentenceEmptyCodeTracker::Pending> StartPending(
    const SentenceLatticeResult& result, const SentenceEarlyEvidence& evidence,
    const SentenceCommitContext& context, std::u16string_view raw,
    const SentenceCommitHook& commitHook) {
  const std::u16string_view before = context.raw;
  if (result.raw != before || result.candidates.empty())
    return std::nullopt;
  const auto kept = KeptReadings(result, before);
  if (kept.empty())
    return std::nullopt;
  const SentenceBeamState& first = *kept.front();
  const bool only = kept.size() == 1;
  if (first.text.size() <= context.committedText.size() ||
      !first.text.starts_with(context.committedText)) {
    return std::nullopt;
  }
  if (!only && (evidence.truncated || evidence.prefixes.empty() ||
                first.text != result.candidates.front().text || !Dominates(kept))) {
    return std::nullopt;
  }
  if (commitHook && commitHook(raw, context.committedText, std::nullopt, false))
    return std::nullopt;
  // The last word begins where the previous boundary ends; a reading without one begins at 0.
  const SentenceBoundary* previous = first.boundary ? first.boundary->previous.get() : nullptr;
  return SentenceEmptyCodeTracker::Pending{
      first.text.String(), std::u16string(context.committedText), std::u16string(before),
      previous ? previous->codeEnd : 0, only};
}

}  // namespace

std::optional<SentenceCommitProposal> SentenceEmptyCodeTracker::Append(
    const SentenceLatticeResult& result, const SentenceEarlyEvidence& evidence,
    const SentenceCommitContext& context, std::u16string_view raw, std::uint64_t minimumTail,
    const SentenceCommitHook& commitHook, const SentenceProperPrefixTest& properPrefix,
    const SentenceCodeTest& isCode) {
  if (!ExtendsByLetter(context, raw)) {
    pending.reset();
    return std::nullopt;
  }
  if (!pending) {
    pending = StartPending(result, evidence, context, raw, commitHook);
    if (!pending)
      return std::nullopt;
  }

  if (pending->committedText != context.committedText || !raw.starts_with(pending->code) ||
      raw.size() <= pending->code.size() || raw.size() <= pending->lastWordStart) {
    pending.reset();
    return std::nullopt;
  }
  const std::u16string_view lastWord = raw.substr(pending->lastWordStart);
  // The order matters: a last word that can still grow into a longer code keeps the record
  // waiting, even if it is already a code itself.
  if (properPrefix && properPrefix(lastWord))
    return std::nullopt;
  if (isCode && isCode(lastWord)) {
    pending.reset();
    return std::nullopt;
  }
  // With code "abcd", last word start 2 and minimumTail 2, "abcde" tests "cde" and waits on a tail
  // of 1; "abcdef" tests "cdef" and may propose the text for the first 4 units.
  if (raw.size() - pending->code.size() < minimumTail)
    return std::nullopt;
  if (pending->onlyCandidate && commitHook &&
      commitHook(pending->code, pending->committedText, pending->text, true)) {
    pending.reset();
    return std::nullopt;
  }
  SentenceCommitProposal proposal{pending->text, pending->code.size(), 0};
  pending.reset();
  return proposal;
}

}  // namespace tolvane::core
