#pragma once

// The sentence engine's request to score candidate sentences. Only the texts are read here.

#include <string>
#include <vector>

namespace tolvane::core {

struct SentenceNeuralRequest {
  // Sentence texts to score, in display order; at most five.
  std::vector<std::u16string> texts;
};

}  // namespace tolvane::core
