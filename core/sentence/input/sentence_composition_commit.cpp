// Commits of the sentence composition: the automatic commit of a settled prefix, the locked
// prefix it leaves, and the two ways of finishing the whole composition.

#include <algorithm>

#include "core/sentence/input/sentence_composition_session.h"
#include "core/sentence/sentence_learning_view.h"

namespace tolvane::core {
namespace {

// The word end of `state` at exactly (codeEnd, textEnd), found walking back to the first end at
// or before codeEnd.
std::shared_ptr<const SentenceBoundary> WordEndAt(const SentenceBeamState& state,
                                                  std::uint64_t codeEnd, std::uint64_t textEnd) {
  for (const SentenceBoundary* b = state.boundary.get(); b; b = b->previous.get()) {
    if (b->codeEnd <= codeEnd) {
      // The returned pointer shares ownership with the head of the chain while pointing at an
      // inner node, so the node stays alive after the candidate is gone. The search ends at this
      // node even when only its text end differs.
      return b->codeEnd == codeEnd && b->textEnd == textEnd
                 ? std::shared_ptr<const SentenceBoundary>(state.boundary, b)
                 : nullptr;
    }
  }
  return nullptr;
}

}  // namespace

std::optional<std::u16string> SentenceCompositionSession::TryAutoCommit(bool autoCommit,
                                                                        std::uint64_t minimumTail) {
  Guard();
  SentenceCommitContext commit;
  commit.allowed = autoCommit;
  commit.navigated = highlightMoved || pageMoved;
  commit.enabled = true;
  commit.allowTruncated = true;
  // Raw and committedText are views into the context, so Observe has to finish with them before
  // ApplyPrefix changes it.
  commit.raw = context.raw;
  commit.committedText = context.committedText;
  commit.lockedLength = context.lockedLength;
  commit.commitLength = context.commitLength;
  commit.minimumTail = minimumTail;
  commit.competingBoundaryEnd = competingBoundaryEnd;
  // A re-ranked text counts only if it was made for the code now displayed; one left from earlier
  // code would block or back the wrong prefix.
  if (!neuralCode.empty() && neuralCode == display.code)
    commit.neuralText = neuralText;
  const auto proposal = commitTracker.Observe(result, evidence, commit);
  if (!proposal)
    return std::nullopt;

  // Candidates that contradict the committed text are left out; the rest keep their order and stay
  // visible until the next result.
  SentenceCandidateList kept;
  for (const auto& c : display.List()) {
    if (c.text.starts_with(proposal->text))
      kept.push_back(c);
  }
  // Runs before the display is replaced, while the list and evidence are still those the proposal
  // was judged by.
  LockCommitted(*proposal);
  // Returns only the text beyond what was committed before, so the caller inserts nothing twice.
  std::u16string committed = context.ApplyPrefix(*proposal);
  display.Replace(std::move(kept));
  PageReset();
  // The filtered list may have moved each candidate, so the old index no longer means anything.
  highlight = 0;
  Advance();
  emptyCodeTracker.Reset();
  firstRankOnly = false;
  return committed;
}

// Looks for a word end exactly at the proposal's code and text length, first in the displayed
// candidates, then in the evidence prefixes. The first match is stored and ends the search;
// without one, no locked prefix is added.
void SentenceCompositionSession::LockCommitted(const SentenceCommitProposal& proposal) {
  const std::u16string code =
      context.raw.substr(0, std::min<std::uint64_t>(context.raw.size(), proposal.codeLength));
  const auto push = [&](std::shared_ptr<const SentenceBoundary> boundary) {
    lockedPrefixes.push_back(std::make_shared<const SentenceLockedPrefix>(
        SentenceLockedPrefix{code, proposal.text, std::move(boundary)}));
  };
  for (const auto& c : display.List()) {
    if (!c.text.starts_with(proposal.text))
      continue;
    if (auto boundary = WordEndAt(c, proposal.codeLength, proposal.text.size())) {
      push(std::move(boundary));
      return;
    }
  }
  for (const auto& p : evidence.prefixes) {
    if (p.boundary && p.text == proposal.text && p.codeEnd == proposal.codeLength) {
      push(p.boundary);
      return;
    }
  }
}

std::optional<std::u16string> SentenceCompositionSession::FinishSelected(
    std::u16string_view suffix) {
  // Without a current result nothing is changed, and the caller gets no text.
  if (!Current())
    return std::nullopt;
  Guard();
  std::optional<std::u16string> chosen;
  // With the highlight outside the list, chosen stays empty and Finish falls back to the unlocked
  // code.
  if (highlight < VisibleList().size()) {
    // While echoing the display list is empty, so an echo choice stages no learning.
    learning.Capture(context.raw, LearningCandidates(display.List()), highlight,
                     std::max(context.lockedLength, ActiveLockedCodeLength()), isSupplementPhrase,
                     false);
    chosen = VisibleList()[highlight].text;
  }
  // Taken now because Finish empties raw, and Release still needs its length; Capture reads raw
  // earlier for the same reason.
  const std::uint64_t rawLength = context.raw.size();
  std::u16string committed = context.Finish(chosen, suffix);
  learning.Release(chosen ? *chosen : std::u16string(), rawLength, committed);
  FullClear(false);  // the staged events stay for the driver to take
  return committed;
}

// Ignores the highlight and candidates: the code after the locked part is returned as it stands,
// and no choice is captured for learning.
std::u16string SentenceCompositionSession::FinishLiteral() {
  Guard();
  std::u16string text = context.FinishLiteral();
  FullClear(true);
  return text;
}

}  // namespace tolvane::core
