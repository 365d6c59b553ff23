/*
 * Swaps a pointer rather than editing the shown list, so a reference from List() stays valid only
 * while some owner still holds that list.
 */
#include "core/sentence/input/sentence_display_snapshot.h"

#include <utility>

namespace tolvane::core {

const SentenceCandidateList& SentenceDisplaySnapshot::List() const {
  static const SentenceCandidateList empty;
  return candidates ? *candidates : empty;
}

void SentenceDisplaySnapshot::Replace(SentenceCandidateList list) {
  candidates = std::make_shared<const SentenceCandidateList>(std::move(list));
}

void SentenceDisplaySnapshot::Clear() {
  code.clear();
  candidates.reset();
}

}  // namespace tolvane::core
