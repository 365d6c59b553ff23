#pragma once

// The corrections of one sentence composition. When the user accepts a sentence other than the
// first, Capture compares the two word end by word end and stages one event per corrected
// fragment; Release readies the events inside a committed prefix, and Take hands them over once
// exactly that text has reached the document. Editing the code drops what no longer applies.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/learning/sentence_learning_candidate.h"
#include "core/learning/sentence_learning_event.h"
#include "core/learning/sentence_learning_snapshot.h"

namespace tolvane::core {

using SentenceSupplementTest = std::function<bool(std::u16string_view)>;

class SentenceLearningSelection {
 public:
  // Clears everything first when the policy changes.
  void Configure(std::shared_ptr<const SentenceLearningSnapshot> snapshot, std::u16string policy);
  void Clear();

  // The user accepted list[chosen]; stages the corrections against the first choice (or the
  // list's first candidate). Always drops the recorded first choice.
  void Capture(std::u16string_view raw, std::span<const SentenceLearningCandidate> list,
               std::uint64_t chosen, std::uint64_t lockedLength,
               const SentenceSupplementTest& isSupplementPhrase, bool combined);
  // A prefix of `codeLength` units with sentence `text` was committed as `committed`.
  void Release(std::u16string_view text, std::uint64_t codeLength, std::u16string_view committed);
  // The raw code was cut to `rawLength` units.
  void Edited(std::uint64_t rawLength);
  // The ready events when `committed` is the released text; always empties the ready list.
  std::vector<SentenceLearningEvent> Take(std::u16string_view committed);

  std::shared_ptr<const SentenceLearningSnapshot> snapshot;
  std::u16string policy;  // empty: learning is off
  std::u16string releasedText;
  std::optional<SentenceLearningCandidate> firstChoice;
  std::vector<SentenceLearningEvent> staged;
  std::vector<SentenceLearningEvent> ready;
};

std::vector<SentenceLearningEvent> sentenceLearningSelectionEvents(
    std::u16string_view raw, std::u16string_view first, std::u16string_view chosen,
    const SentenceLearningBoundaries& firstBoundaries,
    const SentenceLearningBoundaries& chosenBoundaries, std::int32_t lockedLength,
    std::u16string_view policy, const std::shared_ptr<const SentenceLearningSnapshot>& snapshot,
    const SentenceSupplementTest& isSupplementPhrase);

// One event (without policy) per fragment between common word ends where the texts differ.
std::vector<SentenceLearningEvent> sentenceLearningDiff(
    std::u16string_view raw, std::u16string_view first, std::u16string_view chosen,
    const SentenceLearningBoundaries& firstBoundaries,
    const SentenceLearningBoundaries& chosenBoundaries, std::int32_t lockedLength);

// Deduplicates the events and gives them the smallest increment (1 to 3) that lets the chosen
// sentence overtake the first by one.
void sentenceLearningPlanLevels(std::vector<SentenceLearningEvent>& events,
                                const std::shared_ptr<const SentenceLearningSnapshot>& snapshot,
                                std::u16string_view raw, std::u16string_view first,
                                std::u16string_view chosen,
                                const SentenceLearningBoundaries& firstBoundaries,
                                const SentenceLearningBoundaries& chosenBoundaries,
                                double firstScore, double chosenScore, bool combined);

// The best learned score the text would get if the events were learned at `level`.
double sentenceLearningProjectedReward(std::u16string_view raw, std::u16string_view text,
                                       const SentenceLearningBoundaries& boundaries,
                                       const std::vector<SentenceLearningEvent>& events,
                                       const SentenceLearningSnapshot& snapshot, int level);

// Keeps only the events of `mode` (none when it is empty or old).
void filterSentenceLearningForMode(std::vector<SentenceLearningEvent>& events,
                                   std::u16string_view mode);

}  // namespace tolvane::core
