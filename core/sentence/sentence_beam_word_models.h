#pragma once

// What the language model makes of each word an expanded position offers, after the history of
// each of its states. The states of one position mostly end in the same few tokens, so their
// histories are few: each word is scored once per distinct history instead of once per state.
// Used by one thread; storage is kept from position to position.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/sentence/sentence_beam_state.h"
#include "core/sentence/sentence_beam_step.h"
#include "core/sentence/sentence_edges.h"

namespace tolvane::core {

class SentenceBeamWordModels {
 public:
  // Prepares for `states` grown along `edgeCount` edges; forgets every earlier answer.
  void Bind(const std::vector<SentenceBeamState>& states, std::size_t edgeCount);
  // The word model of `edge`, the edge at `edgeIndex`, after the history of the state at
  // `stateIndex`: computed on its first request, remembered for the rest of the position.
  const SentenceWordModel& Of(std::size_t stateIndex, std::size_t edgeIndex,
                              const SentenceEdge& edge, const SentenceHistoryTransition& history,
                              double tokenBonus);

 private:
  std::uint32_t HistoryIndex(const SentenceLmHistory& history);

  std::vector<SentenceLmHistory> histories_;  // distinct, in order of first appearance
  std::vector<std::uint32_t> ofState_;        // index into histories_ by state
  std::vector<std::uint32_t> slots_;          // open addressing: index + 1, 0 when empty
  std::size_t edgeCount_ = 0;
  std::vector<SentenceWordModel> models_;  // by history, then edge
  std::vector<bool> known_;
};

}  // namespace tolvane::core
