/*
 * Builds the function that creates a sentence back end on demand from a prepared lexicon and
 * captured settings. Each call takes the prepared data, lets the options adjust the decoder
 * settings, derives the learning profile names from the result and hands everything to a new
 * RuntimeSentenceBackend. The profile names spell out the settings that shape learning, with the
 * whitelist written as text in the current name and reduced to a hash suffix in the compatible
 * ones.
 */
#include "sentence_host/backend/sentence_backend_factory.h"

#include <algorithm>
#include <random>
#include <string>
#include <utility>

#include "core/learning/learning_text.h"
#include "core/learning/sentence_learning_worker.h"
#include "core/table/settings/config_defaults.h"
#include "core/table/text/text_primitives.h"
#include "platform/sha256.h"
#include "platform/text/utf8.h"
#include "sentence_host/backend/runtime_sentence_backend.h"

namespace tolvane::sentence_host {
namespace {

// Must match the key in ConfigDefaults exactly, otherwise the default whitelist comes out empty.
constexpr std::u16string_view kWhitelistKey = u"整句允许全码组句白名单";
constexpr int kOlderMinimumLimit = 128;
constexpr int kRetiredMinimum = 3;

std::u16string DefaultWhitelistText() {
  for (const auto& [key, value] : core::ConfigDefaults) {
    if (key == kWhitelistKey)
      return std::u16string(value);
  }
  return {};
}

std::u16string Decimal(long long value) {
  return core::learningUtf16(std::to_string(value));
}

}  // namespace

// Splits by text element rather than by code unit, so a character made of several units stays
// whole. Elements of white space alone are dropped and the set removes repeats: "甲 乙甲" gives 甲 and
// 乙.
std::set<std::u16string> LearningWhitelistCharacters(std::u16string_view text) {
  std::set<std::u16string> characters;
  const auto starts = core::TextElementStarts(text);
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    const auto element = text.substr(starts[i], end - starts[i]);
    if (!std::all_of(element.begin(), element.end(), core::IsDotNetWhiteSpace)) {
      characters.emplace(element);
    }
  }
  return characters;
}

// The default whitelist yields no suffix. The set is ordered, so the same characters typed in
// another order give the same hash.
std::u16string LearningWhitelistSuffixOf(const std::set<std::u16string>& ordered) {
  static const std::set<std::u16string> defaults =
      LearningWhitelistCharacters(DefaultWhitelistText());
  if (ordered == defaults)
    return {};
  std::string bytes;
  for (const auto& entry : ordered) {
    const std::string utf8 = platform::Utf8String(entry);
    // The byte length in front keeps entries apart: "a" and "b" give "1:a1:b", while "ab" gives
    // "2:ab".
    bytes += std::to_string(utf8.size()) + ":" + utf8;
  }
  return u"|whitelist-sha256=" + core::learningUtf16(platform::Sha256Hex(bytes));
}

SentenceLearningProfile MakeSentenceLearningProfile(
    bool singleCodeSpace, const core::RuntimeSentenceSettings& decoderSettings,
    const std::optional<std::u16string>& whitelistText) {
  const std::u16string prefix = singleCodeSpace ? u"single-code-space-v1|" : u"";
  const std::u16string duplicate = decoderSettings.lattice.autoSelect ? u"1" : u"0";
  const std::u16string optimal = Decimal(decoderSettings.optimalLimit);
  SentenceLearningProfile profile;
  // The text goes in as written, so even a change of spacing makes a different current name. An
  // empty text that was given stays empty; only a missing one takes the default.
  profile.current = prefix + u"整句|单字重码=" + duplicate + u"|最优码限制=" + optimal +
                    u"|全码白名单=" + whitelistText.value_or(DefaultWhitelistText());
  const std::u16string base =
      prefix + u"macos-sentence-v1|duplicate=" + duplicate + u"|optimal=" + optimal;
  const std::u16string suffix = LearningWhitelistSuffix(decoderSettings.whitelist);
  profile.compatible.push_back(base + suffix);
  // Adds one name for each minimum from 1 to 128 except 3, which makes 128 compatible names with
  // the one above.
  for (int minimum = 1; minimum <= kOlderMinimumLimit; ++minimum) {
    if (minimum == kRetiredMinimum)
      continue;
    profile.compatible.push_back(base + u"|minimum=" + Decimal(minimum) + suffix);
  }
  return profile;
}

std::function<std::size_t(std::size_t)> MakeSentenceOutputRandom() {
  // The engine lives in the function itself: a display draws from a copy and leaves the
  // generator that commits in place.
  return [engine = std::minstd_rand(std::random_device{}())](std::size_t n) mutable -> std::size_t {
    // Without this test, n - 1 would wrap to the largest value. Both ends of the distribution are
    // included, so n = 3 draws 0, 1 or 2.
    if (n == 0)
      return 0;
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(engine);
  };
}

SentenceHost::BackendFactory MakeSentenceBackendFactory(
    PreparedSentenceFuture prepared, std::shared_ptr<SentenceIndexCache> indexes,
    core::RuntimeSentenceInputSettings inputSettings, core::SelectionBindings selectionBindings,
    std::optional<std::string> learningPath, NeuralScorerFunction scorer, NeuralPolicy policy,
    SentenceBackendOptions options) {
  return [prepared = std::move(prepared), indexes = std::move(indexes),
          inputSettings = std::move(inputSettings),
          selectionBindings = std::move(selectionBindings), learningPath = std::move(learningPath),
          scorer = std::move(scorer), policy = std::move(policy),
          options = std::move(options)]() -> std::unique_ptr<SentenceBackend> {
    const auto& data = prepared.get();  // a failed preparation rethrows here
    core::RuntimeSentenceSettings decoderSettings = data->settings;
    if (options.decoderOptions)
      decoderSettings = options.decoderOptions(decoderSettings);
    std::shared_ptr<core::SentenceLearningWorker> worker;
    // With no path or an empty one the worker stays null, and the back end then offers no
    // learningError.
    if (learningPath && !learningPath->empty()) {
      worker = core::SentenceLearningWorker::Shared(std::filesystem::path(*learningPath));
    }
    // Has to follow decoderOptions, because the profile reads autoSelect, the optimal limit and
    // the whitelist from the adjusted settings.
    auto profile = MakeSentenceLearningProfile(inputSettings.oneCodeSpace, decoderSettings,
                                               options.whitelistText);
    core::OutputContext output;
    output.clock = options.clock;
    output.random = MakeSentenceOutputRandom();
    // Only locals of this call are moved. The captured values are copied, so the factory can be
    // called again.
    return std::make_unique<RuntimeSentenceBackend>(
        data, inputSettings, selectionBindings, std::move(worker), std::move(profile.current),
        scorer, policy, decoderSettings, options.ordinary, std::move(output),
        std::move(profile.compatible), indexes);
  };
}

}  // namespace tolvane::sentence_host
