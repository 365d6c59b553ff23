#pragma once

// The client's selected text for the add-word window.

#include <optional>
#include <string>

#include "platform/text_client.h"

namespace tolvane::frontend {

inline constexpr std::size_t kMaxSelectedWordLength = 4096;

// The selection as text: 1 to 4096 UTF-16 units, read through the surrounding text, not
// overlapping the marked text, stable across the read, and not only white space; else nothing.
std::optional<std::u16string> TLSelectedWord(const platform::TextClient& client);

}  // namespace tolvane::frontend
