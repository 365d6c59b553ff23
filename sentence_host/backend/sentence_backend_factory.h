#pragma once

// The factory a sentence host runs once, on its worker, to build the session's back end: it
// waits for the schema's prepared sentence data, settles the decoder settings, attaches the
// learning worker of the schema's journal and names the learning profile under which this
// session's corrections are stored, with the older profiles whose learning still counts.
//
// The session converts its input options before handing them over (the option vocabulary lives
// above this layer): `decoderOptions` applies them to the prepared data's decoder settings.

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/sentence/input/runtime_sentence_input_settings.h"
#include "core/sentence/runtime_sentence_decoder.h"
#include "core/table/output/output_context.h"
#include "core/table/settings/ordinary_settings.h"
#include "core/table/settings/selection_keys.h"
#include "sentence_host/neural/neural_policy.h"
#include "sentence_host/sentence_host.h"
#include "sentence_host/sentence_index_cache.h"

namespace tolvane::sentence_host {

using PreparedSentenceFuture =
    std::shared_future<std::shared_ptr<const core::RuntimeSentenceDecoder::PreparedLexicon>>;

// The session's input options in the forms the back end takes.
struct SentenceBackendOptions {
  // The decoder settings the options give, from those the prepared data was built with.
  std::function<core::RuntimeSentenceSettings(core::RuntimeSentenceSettings)> decoderOptions;
  core::OrdinarySettings ordinary;  // table-input settings
  // The option "sentenceFullCodeWhitelist" as written, when it is a string.
  std::optional<std::u16string> whitelistText;
  std::function<core::OutputClock()> clock;  // the clock of the output macros
};

// The factory of one host. It throws what the preparation threw, and what building the learning
// worker or the back end throws.
SentenceHost::BackendFactory MakeSentenceBackendFactory(
    PreparedSentenceFuture prepared, std::shared_ptr<SentenceIndexCache> indexes,
    core::RuntimeSentenceInputSettings inputSettings, core::SelectionBindings selectionBindings,
    std::optional<std::string> learningPath, NeuralScorerFunction scorer, NeuralPolicy policy,
    SentenceBackendOptions options);

// The learning profile and its compatible older forms.
struct SentenceLearningProfile {
  std::u16string current;
  std::vector<std::u16string> compatible;  // 128 entries, oldest form first
};

SentenceLearningProfile MakeSentenceLearningProfile(
    bool singleCodeSpace, const core::RuntimeSentenceSettings& decoderSettings,
    const std::optional<std::u16string>& whitelistText);

// The text elements of a whitelist text that are not all white space, ordered by code unit.
std::set<std::u16string> LearningWhitelistCharacters(std::u16string_view text);

// Empty for the default whitelist; else "|whitelist-sha256=" and the digest of the entries,
// ordered by code unit, each as its UTF-8 byte length, ":" and its UTF-8 bytes.
std::u16string LearningWhitelistSuffixOf(const std::set<std::u16string>& ordered);
template <typename Set>
std::u16string LearningWhitelistSuffix(const Set& whitelist) {
  return LearningWhitelistSuffixOf(std::set<std::u16string>(whitelist.begin(), whitelist.end()));
}

// A random-index source for the output macros: a minimal-standard linear congruential engine
// seeded once from the system's random source. A copy carries its own copy of the engine.
std::function<std::size_t(std::size_t)> MakeSentenceOutputRandom();

}  // namespace tolvane::sentence_host
