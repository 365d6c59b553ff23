#pragma once

// Property lists (install receipts, transaction journals, bundle information) read from and
// written to XML files. A value keeps the property-list type it was read with, so a file that
// is read and written again keeps its dates and data.

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tolvane::platform {

class PropertyValue;
using PropertyArray = std::vector<PropertyValue>;
using PropertyDictionary = std::map<std::string, PropertyValue>;
using PropertyData = std::vector<std::uint8_t>;
// XML property lists store dates to the second.
using PropertyDate = std::chrono::sys_seconds;

class PropertyValue {
 public:
  using Variant = std::variant<bool, std::int64_t, double, std::string, PropertyData, PropertyDate,
                               PropertyArray, PropertyDictionary>;

  PropertyValue() : value_(PropertyDictionary{}) {}
  PropertyValue(bool value) : value_(value) {}
  PropertyValue(int value) : value_(std::int64_t{value}) {}
  PropertyValue(std::int64_t value) : value_(value) {}
  PropertyValue(double value) : value_(value) {}
  PropertyValue(const char* value) : value_(std::string(value)) {}
  PropertyValue(std::string value) : value_(std::move(value)) {}
  PropertyValue(PropertyData value) : value_(std::move(value)) {}
  PropertyValue(PropertyDate value) : value_(value) {}
  PropertyValue(PropertyArray value) : value_(std::move(value)) {}
  PropertyValue(PropertyDictionary value) : value_(std::move(value)) {}

  template <typename T>
  bool Is() const {
    return std::holds_alternative<T>(value_);
  }
  // The value as T, or null when it has another type.
  template <typename T>
  const T* Get() const {
    return std::get_if<T>(&value_);
  }
  // The member `key` of a dictionary, or null when absent or not a dictionary.
  const PropertyValue* Find(std::string_view key) const;

  const Variant& Value() const { return value_; }
  bool operator==(const PropertyValue& other) const = default;

 private:
  Variant value_;
};

// Parses an XML (or binary) property list. Throws std::runtime_error("Invalid property list")
// when the bytes are not one.
PropertyValue ParsePropertyList(std::string_view bytes);
// The XML text of `value`.
std::string SerializePropertyList(const PropertyValue& value);

}  // namespace tolvane::platform
