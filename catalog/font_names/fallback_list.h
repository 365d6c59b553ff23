#pragma once

// The text form of a fallback font list (the settings line "回退字体"): names joined by "|",
// with "\" written "\\" and "|" written "\|".

#include <string>
#include <string_view>
#include <vector>

namespace tolvane::catalog {

inline constexpr std::size_t kMaxFallbackNames = 32;
inline constexpr std::size_t kMaxFallbackNameUnits = 256;

// The fallback names of `text` in order: segments trimmed of spaces, without empty ones, ones over
// 256 units or holding TAB, LF or CR, the primary name and repeats (both ASCII case ignored);
// at most 32.
std::vector<std::u16string> ParseFallbackList(std::u16string_view text,
                                              std::u16string_view primary);

// The escaped text of `names` joined by "|" (UTF-8).
std::string FormatFallbackList(const std::vector<std::string>& names);

}  // namespace tolvane::catalog
