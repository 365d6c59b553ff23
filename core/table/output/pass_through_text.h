#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tolvane::core {

// The text a key types on a United States layout: space, digits, letters (upper case when exactly
// one of Shift and Caps Lock is on), keypad digits and the punctuation keys. None for other keys.
std::optional<std::u16string> GuessPassThroughText(std::int32_t virtualKey, bool shift,
                                                   bool capsLock);

}  // namespace tolvane::core
