#pragma once

// Value grammars of "skin.ini": integer lists, colours and length-limited strings.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::skin {

// Exactly `count` comma-separated integers, each an optional sign and decimal digits within
// [minimum, maximum]; nothing otherwise.
std::optional<std::vector<int>> parseIntegers(std::u16string_view value, std::size_t count,
                                              int minimum, int maximum);

// "0x" and one to six hexadecimal digits read as 0xBBGGRR, returned as opaque ARGB.
std::optional<std::uint32_t> parseColor(std::u16string_view value);

// The first `limit` code units of `text`, one fewer when the cut would split a surrogate pair.
std::u16string cutText(std::u16string_view text, std::size_t limit);

}  // namespace tolvane::skin
