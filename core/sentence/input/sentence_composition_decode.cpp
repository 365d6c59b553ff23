// Decode requests of the sentence composition, the display prepared from a result, and the
// installation of a result that still answers the composition.

#include <algorithm>
#include <stdexcept>

#include "core/sentence/input/sentence_composition_session.h"
#include "core/sentence/sentence_edges.h"

namespace tolvane::core {
namespace {

// One such unit anywhere in raw is enough, and Request then lifts the first-rank filter for the
// whole code.
bool PicksRankOrBackquote(std::u16string_view raw) {
  return std::any_of(raw.begin(), raw.end(), [](char16_t u) {
    return u == u'`' || u == u'\'' || u == u';' || IsDecimalDigitUnit(u);
  });
}

// Cancels by throwing, so PrepareDisplay never returns a half-filled display.
void CheckStop(const std::stop_token& stop) {
  if (stop.stop_requested())
    throw std::runtime_error("Sentence display preparation canceled");
}

// Walking back from the last word end, the first end at or before `codeEnd` is exactly
// (codeEnd, textEnd).
bool EndsWordAt(const SentenceBeamState& state, std::uint64_t codeEnd, std::uint64_t textEnd) {
  for (const SentenceBoundary* b = state.boundary.get(); b; b = b->previous.get()) {
    // With word ends at 7, 5 and 2, a codeEnd of 4 stops at 2 and fails; ends further back are not
    // looked at.
    if (b->codeEnd <= codeEnd)
      return b->codeEnd == codeEnd && b->textEnd == textEnd;
  }
  return false;
}

// An echoed candidate stays only if it reaches past the locked code and the committed text and has
// a word end exactly where they stop. Otherwise the part still to commit would begin in the middle
// of a word.
bool KeepsEcho(const SentenceCompositionRequest& request, const SentenceBeamState& c) {
  if (!c.boundary || c.boundary->codeEnd <= request.lockedLength)
    return false;
  if (c.text.size() <= request.committedText.size() || !c.text.starts_with(request.committedText)) {
    return false;
  }
  // With nothing locked there is no joint to check.
  if (request.lockedLength > 0 &&
      !EndsWordAt(c, request.lockedLength, request.committedText.size())) {
    return false;
  }
  // The active locked prefix is checked by its own code and text too, because the echo may come
  // from a code that does not begin with it.
  if (const auto& prefix = request.lockedPrefix) {
    if (!request.echoCode.starts_with(prefix->code) || !c.text.starts_with(prefix->text) ||
        !EndsWordAt(c, prefix->code.size(), prefix->text.size())) {
      return false;
    }
  }
  return true;
}

// The lattice's candidates the composition shows: all of them shared when none is hidden.
void FillDisplay(SentencePreparedDisplay& prepared, const SentenceCompositionRequest& request,
                 const std::shared_ptr<const SentenceLatticeResult>& lattice,
                 const std::stop_token& stop) {
  prepared.display.code = request.raw;
  const auto shows = [&](const SentenceBeamState& c) {
    // Direct candidates are shown whatever their rank, even under the first-rank filter.
    return c.text.starts_with(request.committedText) &&
           (!request.firstRankOnly || c.IsDirect() || c.maxRank <= 1);
  };
  // A first pass only tests, so that the usual copy of the list can be skipped when each candidate
  // is shown. An empty lattice also ends up here with all still true and shares its empty list.
  bool all = true;
  for (const auto& c : lattice->candidates) {
    CheckStop(stop);
    all = all && shows(c);
  }
  if (all) {
    // Shares ownership with the lattice result: nothing is copied.
    prepared.display.candidates =
        std::shared_ptr<const SentenceCandidateList>(lattice, &lattice->candidates);
    return;
  }
  SentenceCandidateList shown;
  for (const auto& c : lattice->candidates) {
    if (shows(c))
      shown.push_back(c);
  }
  prepared.display.Replace(std::move(shown));
}

// The trimmed copy of the result that the automatic commit watches.
void FillCommitResult(SentencePreparedDisplay& prepared, const SentenceCompositionRequest& request,
                      const SentenceLatticeResult& lattice) {
  // Takes the request's raw, not the lattice's, which Apply expects in normalized form; the commit
  // tracker compares this field with the composition's own raw.
  prepared.result.raw = request.raw;
  prepared.result.truncated = lattice.truncated;
  prepared.result.learned = lattice.learned;
  // The top list is preferred. The plain candidates serve only when there is neither a top list
  // nor history; with history alone, the result carries no candidates and the tracker relies on
  // the evidence and any re-ranked text.
  const SentenceCandidateList* source = !lattice.top.empty()      ? &lattice.top
                                        : lattice.history.empty() ? &lattice.candidates
                                                                  : nullptr;
  if (!source)
    return;
  // Stricter than the display: under the first-rank filter a direct candidate of higher rank is
  // shown but not watched.
  for (const auto& c : *source) {
    if (c.text.starts_with(request.committedText) && (!request.firstRankOnly || c.maxRank <= 1))
      prepared.result.candidates.push_back(c);
  }
}

// The echo list, less what no longer fits the composition, with its highlight re-indexed.
void FillEcho(SentencePreparedDisplay& prepared, const SentenceCompositionRequest& request,
              const std::stop_token& stop) {
  prepared.echo.code = request.echoCode;
  prepared.echo.candidates = request.echoCandidates;
  prepared.echoHighlight = request.echoHighlight;
  const SentenceCandidateList& echo = prepared.echo.List();
  SentenceCandidateList kept;
  std::uint64_t newHighlight = 0;
  for (std::uint64_t i = 0; i < echo.size(); ++i) {
    CheckStop(stop);
    if (!KeepsEcho(request, echo[i]))
      continue;
    // The highlight follows its candidate: with A, B, C highlighted at 2 and B dropped, C is found
    // at 1. If the highlighted candidate itself is dropped, the highlight falls to 0.
    if (i == request.echoHighlight)
      newHighlight = kept.size();
    kept.push_back(echo[i]);
  }
  // The shared list is replaced only if something was dropped; otherwise the request's list and
  // highlight stand.
  if (kept.size() != echo.size()) {
    prepared.echo.Replace(std::move(kept));
    prepared.echoHighlight = newHighlight;
  }
}

// Lists of different length are unequal; scores, ranks and word ends play no part.
bool SameTexts(const SentenceCandidateList& a, const SentenceCandidateList& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const auto& x, const auto& y) { return x.text == y.text; });
}

}  // namespace

// Takes a snapshot of all that preparing a display needs, together with the generation and epoch
// by which Apply and DecodeFailed later tell whether the answer still fits.
SentenceCompositionRequest SentenceCompositionSession::Request() const {
  SentenceCompositionRequest request;
  request.generation = generation;
  request.rawEpoch = rawEpoch;
  request.raw = context.raw;
  request.committedText = context.committedText;
  request.lockedPrefix = ActiveLockedPrefix();
  request.firstRankOnly = firstRankOnly && !PicksRankOrBackquote(context.raw);
  request.echoCode = echo.code;
  request.echoCandidates = echo.candidates;
  request.lockedLength = context.lockedLength;
  request.echoHighlight = echoHighlight;
  // True when units were removed from the end, such as "abc" while "abcd" is displayed; false for
  // a change further in.
  request.shrinking =
      context.raw.size() < display.code.size() && display.code.starts_with(context.raw);
  (void)context.Unlocked();  // the standard out-of-range error for a broken locked length
  return request;
}

// Works from its arguments alone and leaves the session untouched until Apply installs the
// outcome. The echo is filled only when there is nothing to display.
SentencePreparedDisplay SentenceCompositionSession::PrepareDisplay(
    const SentenceCompositionRequest& request,
    const std::shared_ptr<const SentenceLatticeResult>& lattice, const std::stop_token& stop) {
  SentencePreparedDisplay prepared;
  FillDisplay(prepared, request, lattice, stop);
  FillCommitResult(prepared, request, *lattice);
  if (prepared.display.Empty())
    FillEcho(prepared, request, stop);
  return prepared;
}

bool SentenceCompositionSession::Apply(const SentenceCompositionRequest& request,
                                       const SentenceLatticeResult& lattice,
                                       const SentenceEarlyEvidence& earlyEvidence,
                                       SentencePreparedDisplay prepared) {
  // The session may have moved on since the request, so each part of the snapshot must still
  // match. The appliedGeneration test refuses a second result for a generation already installed.
  const bool answers = request.generation == generation && request.rawEpoch == rawEpoch &&
                       request.lockedPrefix == ActiveLockedPrefix() && request.raw == context.raw &&
                       request.committedText == context.committedText &&
                       appliedGeneration != generation &&
                       lattice.raw == NormalizeSentenceRaw(request.raw);
  if (!answers)
    return false;
  // The prepared echo is filled only in this case; taking it over otherwise would replace the
  // session's echo with an empty one.
  if (prepared.display.Empty()) {
    if (prepared.shortenedEcho)
      echoHighlightValid = false;
    echo = std::move(prepared.echo);
    echoHighlight = prepared.echoHighlight;
  }
  // Must be worked out before prepared.display is moved from. A chosen highlight survives when the
  // new list shows the same texts in the same order for the same code.
  const bool keepHighlight = echoHighlightValid && request.raw == echo.code &&
                             SameTexts(prepared.display.List(), echo.List());
  result = std::move(prepared.result);
  display = std::move(prepared.display);
  evidence = earlyEvidence;
  appliedGeneration = generation;
  highlight = 0;
  if (Echoing()) {
    highlight = echoHighlight;
    highlightChosen = echoHighlightValid;
  } else if (display.Empty()) {
    // With nothing to show, an echo stays only while raw still begins with the code it was made
    // for.
    if (echo.Empty() || !context.raw.starts_with(echo.code))
      DropEcho();
  } else {
    if (keepHighlight) {
      highlight = echoHighlight;
      highlightChosen = echoHighlightValid;
    }
    RememberValid();
  }
  return true;
}

bool SentenceCompositionSession::DecodeFailed(const SentenceCompositionRequest& request) {
  // A failure arriving after a result was installed must not disturb it.
  if (Current())
    return false;
  const bool answers = request.generation == generation && request.rawEpoch == rawEpoch &&
                       request.raw == context.raw &&
                       request.committedText == context.committedText &&
                       request.lockedPrefix == ActiveLockedPrefix();
  if (!answers)
    return false;
  // With no usable decode, the echo, the evidence and the commit counts go together, so later
  // results cannot build on confirmations from before the failure.
  DropEcho();
  evidence = SentenceEarlyEvidence{};
  TrackerReset();
  return true;
}

}  // namespace tolvane::core
