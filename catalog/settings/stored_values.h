#pragma once

// Single stored values as the settings files hold them: booleans that may be the numbers 1 and 0,
// whole numbers that may be written with a fraction.

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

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

// A JSON number that holds a whole value (at most 9e15 in size); booleans are not numbers here.
inline std::optional<std::int64_t> WholeNumber(const nlohmann::json& value) {
  if (value.is_number_integer())
    return value.get<std::int64_t>();
  if (!value.is_number_float())
    return std::nullopt;
  const double number = value.get<double>();
  if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9.0e15)
    return std::nullopt;
  return static_cast<std::int64_t>(number);
}

}  // namespace tolvane::catalog
