#pragma once

// The line grammar of "skin.ini": sections of unique keys, both matched case-insensitively for
// ASCII. Only the six sections a skin reads are kept; lines of any other section are ignored.

#include <map>
#include <string>
#include <string_view>

namespace tolvane::skin {

inline constexpr std::size_t kMaxSkinIniLines = 20000;
inline constexpr std::size_t kMaxSkinIniLineUnits = 16384;

using IniSection = std::map<std::u16string, std::u16string>;
using IniSections = std::map<std::u16string, IniSection>;

// Throws std::runtime_error for an oversized or malformed text.
IniSections readSkinIni(std::u16string_view text);

// `text` without tabs, line feeds, carriage returns and spaces at either end.
std::u16string_view trimIni(std::u16string_view text);

// ASCII capitals lowered; other units unchanged.
std::u16string lowerAscii(std::u16string_view text);

}  // namespace tolvane::skin
