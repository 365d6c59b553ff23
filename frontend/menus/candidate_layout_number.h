#pragma once

// The five candidate-layout presets of the menus and the candidate window's cycle gesture.

#include <string>

#include "catalog/settings/settings_document.h"

namespace tolvane::frontend {

inline constexpr long kLayoutPresetCount = 5;

// "横排带编码", "竖排带编码", "横排无编码", "竖排无编码", "仅编码" for 1 to 5; "" otherwise.
std::string TLCandidateLayoutTitle(long preset);

// The preset the settings stand for: with "hideCandidates" 5 when "showCode", else 0 (none);
// otherwise 1 to 4 from "showCode" and `vertical`. Absent keys count as false.
unsigned TLCandidateLayoutNumber(bool vertical, const catalog::InputOptions& options);

// The preset after `current` in the cycle: 2, 3, 4, 5 after 1 to 4, else 1.
long TLNextCandidateLayout(unsigned current);

// The settings changes of a preset, or null for a number outside 1 to 5.
catalog::SettingsDocument TLCandidateLayoutSettings(long preset);

}  // namespace tolvane::frontend
