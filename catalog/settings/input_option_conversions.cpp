/*
 * Translates the JSON input options into the records the engines work with. Ordinary and sentence
 * settings take one route: every definition becomes a title and value text pair, and the core
 * loaders parse those pairs. Decoder limits, selection keys and the initial language are read
 * directly from the options instead, each with its own check and fallback.
 */
#include "catalog/settings/input_option_conversions.h"

#include <string>

#include "catalog/settings/catalog_text.h"
#include "catalog/settings/input_option_definitions.h"
#include "catalog/settings/selection_key_text.h"
#include "catalog/settings/stored_values.h"
#include "core/sentence/input/sentence_input_settings_loader.h"

namespace tolvane::catalog {
namespace {

using json = nlohmann::json;

std::u16string ValueText(const InputOptionDefinition& definition, const json& value) {
  if (definition.kind == InputOptionKind::Boolean) {
    // A number is on unless it is 0 and null is off; any other non-boolean value counts as on.
    bool truth = value.is_boolean()  ? value.get<bool>()
                 : value.is_number() ? value.get<double>() != 0
                                     : !value.is_null();
    return truth ? u"是" : u"否";
  }
  if (value.is_string())
    return U16(value.get_ref<const std::string&>());
  if (value.is_number_float()) {
    double number = value.get<double>();
    // A whole number stored as a float is written without a fraction, so 5.0 gives "5" where dump
    // would give "5.0".
    if (number == static_cast<double>(static_cast<std::int64_t>(number)))
      return U16(std::to_string(static_cast<std::int64_t>(number)));
  }
  return U16(value.dump());
}

// The pointer refers into the given options, so it is valid only while they live unchanged. Null
// means the key is absent or the options are not an object.
const json* Entry(const InputOptions& options, std::string_view key) {
  if (!options.is_object())
    return nullptr;
  auto found = options.find(key);
  return found == options.end() ? nullptr : &*found;
}

}  // namespace

core::ConfigPairs TLInputOptionPairs(const InputOptions& options) {
  core::ConfigPairs pairs;
  for (const InputOptionDefinition& definition : TLInputOptionDefinitions()) {
    const json* value = Entry(options, definition.key);
    // The default replaces only an absent option; a present value is not validated here.
    pairs.emplace_back(U16(definition.title),
                       ValueText(definition, value ? *value : definition.defaultValue));
  }
  return pairs;
}

core::OrdinarySettings TLOrdinaryOptions(const InputOptions& options) {
  return core::LoadOrdinarySettings(TLInputOptionPairs(options), 0, u"+", u"-");
}

core::RuntimeSentenceInputSettings TLSentenceOptions(const InputOptions& options) {
  return core::LoadSentenceInputSettings(TLInputOptionPairs(options), u"+", u"-");
}

core::RuntimeSentenceSettings TLApplySentenceDecoderOptions(
    const InputOptions& options, core::RuntimeSentenceSettings settings) {
  // Validation comes before the conversion: it ensures a whole number from 0 to 2147483647, which
  // fits the 32-bit field. Reading it as a double also accepts a value stored as 1500.0.
  if (const json* limit = Entry(options, "sentenceOptimalLimit");
      limit && TLValidateInputOption("sentenceOptimalLimit", *limit))
    settings.optimalLimit = static_cast<std::int32_t>(limit->get<double>());
  if (const json* minimum = Entry(options, "sentenceAutoSelectMinimum");
      minimum && TLValidateInputOption("sentenceAutoSelectMinimum", *minimum)) {
    // The minimum drives the switch too: 3 turns automatic selection on, and 0 turns it off.
    settings.lattice.autoSelectMinimum = static_cast<std::int32_t>(minimum->get<double>());
    settings.lattice.autoSelect = settings.lattice.autoSelectMinimum > 0;
  }
  if (const json* whitelist = Entry(options, "sentenceFullCodeWhitelist");
      whitelist && TLValidateInputOption("sentenceFullCodeWhitelist", *whitelist))
    settings.whitelist =
        core::ParseSentenceWhitelist(U16(whitelist->get_ref<const std::string&>()));
  return settings;
}

core::SelectionBindings TLSelectionOptions(const InputOptions& options) {
  const json* keys = Entry(options, "ordinarySelectionKeys");
  // An absent option means the standard digits and is parsed like any other text, while a value
  // that is not a string goes straight to the default bindings.
  std::string text = keys && keys->is_string() ? keys->get<std::string>() : "1234567890";
  if (keys && !keys->is_string())
    return core::DefaultSelectionBindings();
  std::optional<SelectionKeyGroups> groups = TLSelectionKeyGroups(text);
  if (!groups)
    return core::DefaultSelectionBindings();
  core::SelectionBindings bindings;
  for (std::size_t i = 0; i < groups->size(); ++i) {
    std::string_view group = (*groups)[i];
    if (group == "None")
      continue;
    // Groups are counted from 0 and choices from 1, so the first group binds choice 1.
    std::vector<std::int32_t>& list = bindings[static_cast<std::int32_t>(i + 1)];
    // Each pass takes the token before the next bar. For "A|B" the first pass adds A and cuts the
    // group to "B"; the second finds no bar, adds B and stops.
    while (true) {
      std::size_t bar = group.find('|');
      list.push_back(TLSelectionToken(group.substr(0, bar)));
      if (bar == std::string_view::npos)
        break;
      group.remove_prefix(bar + 1);
    }
  }
  return bindings;
}

bool TLInitialChinese(const InputOptions& options) {
  const json* value = Entry(options, "defaultChinese");
  // An invalid value is treated like a missing one, so TruthValue only sees a value that passed
  // the check.
  if (!value || !TLValidateInputOption("defaultChinese", *value))
    return true;
  return TruthValue(*value);
}

}  // namespace tolvane::catalog
