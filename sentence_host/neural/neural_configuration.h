#pragma once

// The process-wide re-ranker: configured and switched by the schema catalog, handed to each
// new sentence back end as a scorer function and a NeuralPolicy. Configuration runs on the
// main thread; the functions handed out may run on any thread and keep their instance alive.
// The last reference to an instance is never released on the main thread, whose destruction
// would wait for a model load.

#include <filesystem>
#include <optional>
#include <string>

#include "sentence_host/neural/neural_policy.h"

namespace tolvane::sentence_host {

// Posted on the main queue, without object, after every status change of the configured
// instance and after every configuration.
inline constexpr char TLNeuralStatusChangedNotification[] = "TolvaneNeuralStatusChanged";

// Makes the instance for `model` on the first call, then switches it on or off and keeps
// `reason` for the status text. A call for another model file is ignored until
// TLInvalidateNeuralModel. Off the main thread: std::logic_error "Neural configuration belongs
// to main thread".
void TLConfigureNeural(const std::filesystem::path& model, bool enabled,
                       std::optional<std::string> reason);

// Switches the instance off and drops it, unannounced, so that the next configuration makes a
// new one. Sessions holding its functions go on with the switched-off instance.
void TLInvalidateNeuralModel();

// The user-visible status text ("神经重排：...").
std::string TLNeuralStatus();

// Scorer function for a new sentence back end; empty when there is no instance.
NeuralScorerFunction TLNeuralScorer();

// Policy for a new sentence back end; three empty functions when there is no instance.
NeuralPolicy TLNeuralPolicy();

}  // namespace tolvane::sentence_host
