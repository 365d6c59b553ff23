#pragma once

// The built-in list of common characters: distinct characters in one UTF-16 string, without
// separators, most frequent first. Its definition is generated at build time from open
// frequency data.

#include <string_view>

namespace tolvane::core {

std::u16string_view BundledCommonCharacters();

}  // namespace tolvane::core
