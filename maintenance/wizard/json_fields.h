#pragma once

// Reading optional fields of the maintenance tool's JSON: a missing key, a value of another type
// or a container that is not an object all read as absent.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tolvane::maintenance::wizard {

using Json = nlohmann::json;

// The member `key` of `object`; a null value when `object` is no object or has no such key.
const Json& JsonMember(const Json& object, std::string_view key);
// True only for a member that is the boolean true.
bool JsonFlag(const Json& object, std::string_view key);
// The string `value`; empty for any other type.
std::string JsonText(const Json& value);
// The string member `key`; empty when absent or of another type.
std::string JsonText(const Json& object, std::string_view key);

}  // namespace tolvane::maintenance::wizard
