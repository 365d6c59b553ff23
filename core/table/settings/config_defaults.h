#pragma once

// The configuration vocabulary shared by the engines and the catalog: the 59 configuration keys
// of the Windows edition with their default values, and the reading of configuration booleans.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvane::core {

// One (key, value) pair of configuration text. Every settings loader takes an ordered list of
// them and never fails on content.
using ConfigPair = std::pair<std::u16string, std::u16string>;
using ConfigPairs = std::vector<ConfigPair>;

// {key, default value}; a default may be empty.
using ConfigDefault = std::pair<std::u16string_view, std::u16string_view>;

inline constexpr std::size_t kConfigKeyCount = 59;

// The keys in serialisation order. Keys are compared ignoring case through FoldOrdinalCode,
// so "TAB清屏" and "tab清屏" name the same key.
extern const std::array<ConfigDefault, kConfigKeyCount> ConfigDefaults;

// "是", "1", "TRUE", "ON" are true and "否", "0", "FALSE", "OFF" false, after trimming and
// ignoring case; any other text, the empty text included, gives `fallback`.
bool ParseConfigBool(std::u16string_view text, bool fallback);

}  // namespace tolvane::core
