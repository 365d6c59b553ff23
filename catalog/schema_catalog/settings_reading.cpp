#include "catalog/schema_catalog/settings_reading.h"

#include <set>

#include "catalog/profile/profile_files.h"
#include "catalog/settings/input_option_definitions.h"

namespace tolvane::catalog {

std::optional<SettingsDocument> ReadSettingsDocument(const std::filesystem::path& preferences,
                                                     platform::Error* error) {
  return TLReadProfile(preferences, error);
}

// Keeps the input options that validate and every other field; the kinds of the other fields
// are checked where they are applied.
ReadableSettingsResult ReadableSettings(const SettingsDocument& document) {
  ReadableSettingsResult result;
  if (!document.is_object()) {
    return result;
  }
  std::set<std::string> optionKeys;
  for (const InputOptionDefinition& definition : TLInputOptionDefinitions()) {
    optionKeys.insert(definition.key);
  }
  for (const auto& [key, value] : document.items()) {
    if (optionKeys.contains(key) && !TLValidateInputOption(key, value)) {
      continue;
    }
    result.settings[key] = value;
  }
  return result;
}

}  // namespace tolvane::catalog
