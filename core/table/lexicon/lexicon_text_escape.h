#pragma once

// The writing side of the table escapes that DecodeLexiconEscapes reads, shared by every writer
// of table lines and adjustment records.

#include <string>
#include <string_view>

namespace tolvane::core {

// "\" -> "\\", space -> "\s", TAB -> "\t", LF and the pair CR LF -> "\n"; with `escapeHash`
// also "#" -> "\#" (table lines strip inline comments, adjustment records do not). A CR not
// followed by LF has no escape and stays as it is.
std::u16string EscapeLexiconText(std::u16string_view text, bool escapeHash);

// The token of a candidate entry in a table line: the escaped commit text when it equals the
// display text, else the escaped display text, "=>" and the escaped commit text.
std::u16string FormatLexiconEntryToken(std::u16string_view entry);

}  // namespace tolvane::core
