#pragma once

// Conversions between the catalog's UTF-8 strings (the JSON documents) and the engines' UTF-16.

#include <string>
#include <string_view>

namespace tolvane::catalog {

// UTF-16 of UTF-8 text; an ill-formed subpart becomes U+FFFD.
std::u16string U16(std::string_view text);

// UTF-8 of UTF-16 text; a lone surrogate becomes U+FFFD.
std::string U8(std::u16string_view text);

// True when the text holds a character that ends a line in a settings file: LF, VT, FF, CR,
// U+0085, U+2028 or U+2029. Such a value must never become a settings line, where it would
// start another line (and set another key) when read back.
bool HasLineBreak(std::string_view text);

}  // namespace tolvane::catalog
