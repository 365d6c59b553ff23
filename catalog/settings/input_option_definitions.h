#pragma once

// The vocabulary of the 36 input options: their ordered definition table, their defaults and
// the validation of one value. Pure functions; the table is built anew on every call.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/settings/settings_document.h"

namespace tolvane::catalog {

enum class InputOptionKind { Boolean, Integer, Choice, Text };

// One row of the option table.
struct InputOptionDefinition {
  std::string key;    // "showCode"
  std::string title;  // the Chinese title, also the option's configuration key
  InputOptionKind kind = InputOptionKind::Boolean;
  nlohmann::json defaultValue;
  std::vector<nlohmann::json> values;  // Choice: the allowed values (strings or numbers)
  std::int64_t minimum = 0;            // Integer: inclusive bounds
  std::int64_t maximum = 0;
};

inline constexpr std::size_t kInputOptionCount = 36;

// The definitions in table order (that order is used for configuration pairs and listings).
std::vector<InputOptionDefinition> TLInputOptionDefinitions();

// A new object holding every definition's default under its key.
InputOptions TLDefaultInputOptions();

// Whether `value` is acceptable for `key`; a key outside the table is invalid. Booleans take
// true, false, 1 or 0; integers take whole numbers in range; choices take an equal member
// (the string "5" is not the number 5). The two free texts ("codeMask",
// "sentenceFullCodeWhitelist") take strings of at most 65536 UTF-8 bytes, line breaks
// included; "ordinarySelectionKeys" takes what TLSelectionKeyGroups accepts.
bool TLValidateInputOption(std::string_view key, const nlohmann::json& value);

}  // namespace tolvane::catalog
