#pragma once

// Text as people read it, in the user's locale: ordered for lists, folded for searches. UTF-8
// in and out.

#include <string>
#include <string_view>

namespace tolvane::platform {

// The text with its case folded (Unicode case folding), for comparing without case.
std::string CaseFolded(std::string_view text);

// Less than, equal to or greater than 0 as `a` sorts before, with or after `b` in the user's
// locale.
int LocaleCompare(std::string_view a, std::string_view b);

// The text for a search: compatibility-composed (NFKC), so that full-width forms match their
// ASCII counterparts, case-folded, with every white-space character dropped; empty for text
// that is not UTF-8.
std::string SearchFolded(std::string_view text);

}  // namespace tolvane::platform
