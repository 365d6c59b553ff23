#pragma once

// How a sentence back end follows the re-ranker, and the scorer function it hands to the
// sentence engine. Each function may be empty.

#include <cstdint>
#include <functional>
#include <stop_token>
#include <utility>
#include <vector>

#include "sentence_host/neural/sentence_neural_request.h"
#include "sentence_host/neural/shared_qwen.h"

namespace tolvane::sentence_host {

// One finite score per request text, in order; throws when the texts cannot be scored.
using NeuralScorerFunction =
    std::function<std::vector<double>(const core::SentenceNeuralRequest&, std::stop_token)>;

struct NeuralPolicy {
  // {generation, ready}: the generation changes with every status change; ready while a model
  // is loaded.
  std::function<std::pair<uint64_t, bool>()> generation;
  // Registers a callback run after every status change while the returned token lives.
  std::function<NeuralSubscription(std::function<void()>)> subscribe;
  // True while a model is being loaded.
  std::function<bool()> loading;
};

}  // namespace tolvane::sentence_host
