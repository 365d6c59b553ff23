#pragma once

// How a sentence session obtains the factory its host builds the back end with. The session
// hands over copies of everything the back end is made from; the program installs the maker
// that turns them into a factory. Without a maker every host ends at once (its factory fails),
// so keys beep instead of being lost silently.

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "catalog/settings/settings_document.h"
#include "core/sentence/runtime_sentence_decoder.h"
#include "core/table/settings/selection_keys.h"
#include "sentence_host/neural/neural_policy.h"
#include "sentence_host/sentence_host.h"
#include "sentence_host/sentence_index_cache.h"

namespace tolvane::frontend {

using PreparedSentenceFuture =
    std::shared_future<std::shared_ptr<const core::RuntimeSentenceDecoder::PreparedLexicon>>;

// Copies the session takes at every host creation. The sentence input settings are those of
// `options` (the session's input options), as are the decoder settings.
struct SentenceBackendRequest {
  PreparedSentenceFuture prepared;
  std::shared_ptr<sentence_host::SentenceIndexCache> indexes;
  catalog::InputOptions options;
  core::SelectionBindings selectionBindings;
  std::optional<std::string> learningPath;  // set only while sentence learning is on
  sentence_host::NeuralScorerFunction scorer;
  sentence_host::NeuralPolicy policy;
};

using SentenceBackendFactoryMaker =
    std::function<sentence_host::SentenceHost::BackendFactory(SentenceBackendRequest request)>;

// Installs the process-wide maker (an empty function removes it). Main thread only.
void TLInstallSentenceBackendFactoryMaker(SentenceBackendFactoryMaker maker);

// The factory for one new host: the installed maker's, or one that throws
// std::runtime_error "Sentence back end is unavailable".
sentence_host::SentenceHost::BackendFactory TLMakeSentenceBackendFactory(
    SentenceBackendRequest request);

}  // namespace tolvane::frontend
