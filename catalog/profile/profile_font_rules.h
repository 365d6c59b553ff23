#pragma once

// The stored-font-name rules the settings lines are read with: a valid font sequence and the
// splitting of a fallback list ("a\|b|c" gives "a|b" and "c").

#include "catalog/settings/windows_settings_lines.h"

namespace tolvane::catalog {

// An array of 1 to 33 names, each 1 to 2048 UTF-16 units without a line break; a name
// beginning "@variation:" must carry a base name after the prefix.
bool TLProfileFontSequenceValid(const nlohmann::json& value);

// Splits at "|" ("\|" a bar, "\\" a backslash), trims, and drops empty names, names over 256
// characters or holding TAB, LF or CR, the primary name (ASCII case ignored) and repeats;
// keeps at most 32.
std::vector<std::string> TLProfileFallbackFonts(std::string_view list, std::string_view primary);

WindowsFontRules TLProfileFontRules();

}  // namespace tolvane::catalog
