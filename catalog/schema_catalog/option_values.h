#pragma once

// Reading single values of the published input options and stored settings, whose booleans may
// be stored as JSON booleans or as the numbers 1 and 0.

#include <string>
#include <string_view>

#include "catalog/settings/settings_document.h"
#include "catalog/settings/stored_values.h"

namespace tolvane::catalog {

// The option `key` of `options` as a truth value, or `fallback` when absent or of another kind.
inline bool OptionTruth(const InputOptions& options, std::string_view key, bool fallback) {
  const auto it = options.find(key);
  return it == options.end() ? fallback : TruthValue(*it, fallback);
}

// The text option `key`, or the empty text when absent or not text.
inline std::string OptionText(const InputOptions& options, std::string_view key) {
  const auto it = options.find(key);
  return it != options.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace tolvane::catalog
