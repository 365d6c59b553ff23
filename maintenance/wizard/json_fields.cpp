#include "maintenance/wizard/json_fields.h"

namespace tolvane::maintenance::wizard {

const Json& JsonMember(const Json& object, std::string_view key) {
  static const Json kNull;
  if (!object.is_object())
    return kNull;
  const auto found = object.find(key);
  return found == object.end() ? kNull : *found;
}

bool JsonFlag(const Json& object, std::string_view key) {
  const Json& value = JsonMember(object, key);
  return value.is_boolean() && value.get<bool>();
}

std::string JsonText(const Json& value) {
  return value.is_string() ? value.get<std::string>() : std::string();
}

std::string JsonText(const Json& object, std::string_view key) {
  return JsonText(JsonMember(object, key));
}

}  // namespace tolvane::maintenance::wizard
