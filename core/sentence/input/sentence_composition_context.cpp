/*
 * Keeps a composition's raw code and committed text in step: the first lockedLength units of raw
 * are those committedText stands for. ApplyPrefix moves both forward together, and the two
 * finishing methods return what lies beyond them and then empty everything.
 */
#include "core/sentence/input/sentence_composition_context.h"

#include <stdexcept>

namespace tolvane::core {

std::u16string_view SentenceCompositionContext::Unlocked() const {
  return std::u16string_view(raw).substr(lockedLength);
}

std::u16string SentenceCompositionContext::ApplyPrefix(const SentenceCommitProposal& proposal) {
  // Tested before anything is assigned, so a throw leaves the context as it was. With 3 units
  // locked and 9 in raw, a proposal must cover 4 to 9.
  const bool extends = lockedLength < proposal.codeLength && proposal.codeLength <= raw.size() &&
                       proposal.text.size() > committedText.size() &&
                       proposal.text.starts_with(committedText);
  if (!extends)
    throw std::invalid_argument("Sentence commit does not extend the active prefix");
  // Must be cut before committedText is overwritten, since its old size marks where the new part
  // begins.
  std::u16string added = proposal.text.substr(committedText.size());
  committedText = proposal.text;
  lockedLength = commitLength = proposal.codeLength;
  return added;
}

std::u16string SentenceCompositionContext::CandidateSuffix(std::u16string_view candidate) const {
  if (candidate.starts_with(committedText)) {
    return std::u16string(candidate.substr(committedText.size()));
  }
  return std::u16string(Unlocked());
}

std::u16string SentenceCompositionContext::Finish(std::optional<std::u16string_view> candidate,
                                                  std::u16string_view suffix) {
  std::u16string text = candidate ? CandidateSuffix(*candidate) : std::u16string(Unlocked());
  text.append(suffix);
  Clear();
  return text;
}

std::u16string SentenceCompositionContext::FinishLiteral() {
  // Copied because Unlocked is a view into raw, which Clear empties.
  std::u16string text(Unlocked());
  Clear();
  return text;
}

void SentenceCompositionContext::Clear() {
  raw.clear();
  committedText.clear();
  lockedLength = commitLength = 0;
}

}  // namespace tolvane::core
