#pragma once

// The selection labels shown beside a page of Rime candidates.

#include <rime_api.h>

#include <string>
#include <vector>

namespace tolvane::frontend {

// For candidate i: the engine's select label i when it has one; else the i-th character of the
// menu's selection keys; else (i + 1) modulo 10 in decimal ("1" to "9", then "0").
std::vector<std::u16string> TLRimeCandidateLabels(const RimeContext& context);

}  // namespace tolvane::frontend
