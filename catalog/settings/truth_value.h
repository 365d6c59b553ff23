#pragma once

// Stored booleans, which may be JSON booleans or the numbers 1 and 0.

#include <nlohmann/json.hpp>

namespace tolvane::catalog {

// Whether `value` is a boolean or a number.
inline bool IsTruthValue(const nlohmann::json& value) {
  return value.is_boolean() || value.is_number();
}

// A boolean or number as a truth value; `fallback` for any other value.
inline bool TruthValue(const nlohmann::json& value, bool fallback = false) {
  if (value.is_boolean()) {
    return value.get<bool>();
  }
  return value.is_number() ? value.get<double>() != 0 : fallback;
}

}  // namespace tolvane::catalog
