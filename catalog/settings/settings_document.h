#pragma once

// The open dictionaries of the settings: JSON values, so that the documents read from the
// settings files, the trailer line and the side files pass through unchanged.

#include <nlohmann/json.hpp>

namespace tolvane::catalog {

// The stored settings across "config.txt", "selection.json" and "自定义选重键.txt": the 36
// input options plus the appearance, shortcut and schema keys. Always a JSON object.
using SettingsDocument = nlohmann::json;

// Option key (lowerCamelCase ASCII) to value: a boolean, an integer or a string. A complete
// one has all 36 keys; every conversion falls back to the default for a missing key.
using InputOptions = nlohmann::json;

}  // namespace tolvane::catalog
