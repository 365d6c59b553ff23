#pragma once

// The stored-font-name rules the settings lines are read with: the fonts module's sequence
// check and fallback-list parser.

#include "catalog/settings/windows_settings_lines.h"

namespace tolvane::catalog {

WindowsFontRules TLProfileFontRules();

}  // namespace tolvane::catalog
