/*
 * Remembers word models in a table with one row per distinct history and one column per edge. Bind
 * numbers the histories of the states through a hash table, and Of fills a cell when it is first
 * asked for; Bind must come first.
 */
#include "core/sentence/sentence_beam_word_models.h"

#include <algorithm>

namespace tolvane::core {
namespace {

std::size_t HistorySlot(const SentenceLmHistory& history, std::size_t mask) {
  std::uint64_t hash = kSentenceTextHashSeed ^ static_cast<std::uint32_t>(history.count);
  for (const std::uint32_t id : history.ids)
    hash = (hash ^ id) * 0x100000001B3ull;
  return SentenceTextSlot(hash, mask);
}

}  // namespace

std::uint32_t SentenceBeamWordModels::HistoryIndex(const SentenceLmHistory& history) {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = HistorySlot(history, mask);; at = (at + 1) & mask) {
    // An empty slot ends the probe, and one always exists because Bind keeps the table at most
    // half full.
    if (slots_[at] == 0) {
      histories_.push_back(history);
      slots_[at] = static_cast<std::uint32_t>(histories_.size());
      return slots_[at] - 1;
    }
    if (histories_[slots_[at] - 1] == history)
      return slots_[at] - 1;
  }
}

void SentenceBeamWordModels::Bind(const std::vector<SentenceBeamState>& states,
                                  std::size_t edgeCount) {
  histories_.clear();
  ofState_.clear();
  std::size_t size = 16;
  // Doubling from 16 keeps the size a power of two, as the mask needs: 20 states give 64 slots.
  while (size < states.size() * 2)
    size *= 2;
  slots_.assign(size, 0);
  for (const SentenceBeamState& state : states)
    ofState_.push_back(HistoryIndex(state.lmHistory));
  edgeCount_ = edgeCount;
  models_.resize(histories_.size() * edgeCount);
  // Old models may remain in models_; these flags keep them from being read.
  known_.assign(histories_.size() * edgeCount, false);
}

const SentenceWordModel& SentenceBeamWordModels::Of(std::size_t stateIndex, std::size_t edgeIndex,
                                                    const SentenceEdge& edge,
                                                    const SentenceHistoryTransition& history,
                                                    double tokenBonus) {
  const std::uint32_t historyIndex = ofState_[stateIndex];
  // With 10 edges, history 2 and edge 3 share cell 23. The token bonus is not part of the key, so
  // it must stay the same until the next Bind.
  const std::size_t at = historyIndex * edgeCount_ + edgeIndex;
  if (!known_[at]) {
    models_[at] =
        SentenceWordModelOf(histories_[historyIndex], *edge.candidate, history, tokenBonus);
    known_[at] = true;
  }
  return models_[at];
}

}  // namespace tolvane::core
