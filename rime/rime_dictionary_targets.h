#pragma once

// The user dictionaries a schema's translators write, and the rule every dictionary name the
// bridge handles must pass.

#include <rime_api.h>

#include <string>
#include <string_view>
#include <vector>

namespace tolvane::rime {

struct RimeDictionaryTarget {
  std::string dictionary;
  std::string ns;  // the translator's namespace ("translator" without "@")
  // Added when a deployment publishes the target.
  std::string schema;
  std::string title;
  bool operator==(const RimeDictionaryTarget&) const = default;
};

// Non-empty, at most 240 UTF-8 bytes, no leading ".", none of "/", "\", ":" and no control
// character.
bool TLValidRimeUserDictionaryName(std::string_view name);

// The user dictionaries of the table and script translators of an open schema configuration;
// the caller opens and closes it. Never fails: an unreadable item is skipped.
std::vector<RimeDictionaryTarget> TLRimeUserDictionaryTargetsForConfig(RimeApi* api,
                                                                       RimeConfig* config);

}  // namespace tolvane::rime
