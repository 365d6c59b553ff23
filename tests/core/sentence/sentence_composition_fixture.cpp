/*
 * Builds sentences for the tests by hand and plays the decode worker for a session. Deliver asks
 * the session for its request at the moment of the call and answers just that one, so units must
 * be typed before it, not after.
 */
#include "sentence_composition_fixture.h"

#include <memory>
#include <stop_token>

#include "core/sentence/sentence_edges.h"

namespace tolvane::core::testing {

SentenceBeamState SentenceOf(const std::vector<SentenceWord>& words, std::int32_t kind,
                             std::uint64_t maxRank, double score) {
  SentenceBeamState state;
  state.kind = kind;
  state.maxRank = maxRank;
  state.score = score;
  state.modelScore = score;
  std::uint64_t codeEnd = 0;
  for (const auto& word : words) {
    // Ends are running totals: ni 你 and then hao 好 give code ends 2 and 5 and text ends 1 and 2.
    codeEnd += word.code.size();
    state.text = state.text.String() + word.text;
    auto boundary = std::make_shared<SentenceBoundary>();
    // Link to the old last boundary before state.boundary is replaced below, or the chain loses
    // its earlier words.
    boundary->previous = state.boundary;
    boundary->codeEnd = codeEnd;
    boundary->textEnd = state.text.size();
    state.boundary = std::move(boundary);
  }
  return state;
}

bool Deliver(SentenceCompositionSession& session, std::vector<SentenceBeamState> candidates) {
  const auto request = session.Request();
  auto lattice = std::make_shared<SentenceLatticeResult>();
  lattice->raw = NormalizeSentenceRaw(request.raw);
  lattice->candidates = std::move(candidates);
  auto prepared = SentenceCompositionSession::PrepareDisplay(request, lattice, std::stop_token());
  return session.Apply(request, *lattice, SentenceEarlyEvidence{}, std::move(prepared));
}

void TypeUnits(SentenceCompositionSession& session, std::u16string_view units) {
  for (char16_t unit : units)
    session.AppendWithAutoCommit(unit, false, 0, nullptr, nullptr);
}

}  // namespace tolvane::core::testing
