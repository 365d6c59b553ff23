#pragma once

// One shown candidate list of a sentence composition and the code it belongs to.

#include <memory>
#include <string>
#include <vector>

#include "core/sentence/sentence_beam_state.h"

namespace tolvane::core {

using SentenceCandidateList = std::vector<SentenceBeamState>;

struct SentenceDisplaySnapshot {
  std::u16string code;
  // Never modified once published, so requests and the learning selection share it.
  std::shared_ptr<const SentenceCandidateList> candidates;

  // The list, or an empty one for a null pointer.
  const SentenceCandidateList& List() const;
  bool Empty() const { return !candidates || candidates->empty(); }

  // Publishes a new list; the code stays.
  void Replace(SentenceCandidateList list);
  void Clear();
};

}  // namespace tolvane::core
