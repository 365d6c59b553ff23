/*
 * Converts between layout settings and preset numbers, and steps through the presets in a cycle.
 */
#include "frontend/menus/candidate_layout_number.h"

#include "catalog/schema_catalog/option_values.h"
#include "frontend/candidates/candidate_display_text.h"

namespace tolvane::frontend {

std::string TLCandidateLayoutTitle(long preset) {
  switch (preset) {
    case 1:
      return "横排带编码";
    case 2:
      return "竖排带编码";
    case 3:
      return "横排无编码";
    case 4:
      return "竖排无编码";
    case 5:
      return "仅编码";
    default:
      return "";
  }
}

unsigned TLCandidateLayoutNumber(bool vertical, const catalog::InputOptions& options) {
  const bool showCode = catalog::OptionTruth(options, "showCode", false);
  // Tested first because orientation plays no part once candidates are hidden.
  if (catalog::OptionTruth(options, "hideCandidates", false))
    return showCode ? 5 : 0;
  if (showCode)
    return vertical ? 2 : 1;
  return vertical ? 4 : 3;
}

long TLNextCandidateLayout(unsigned current) {
  // Both 0 (no preset) and 5 lead to 1, so the cycle can start from any settings.
  return current >= 1 && current <= 4 ? static_cast<long>(current) + 1 : 1;
}

catalog::SettingsDocument TLCandidateLayoutSettings(long preset) {
  const std::optional<CandidateLayoutChanges> changes = TLCandidateLayoutChanges(preset);
  if (!changes)
    return nullptr;
  // All three keys are written each time, so leaving preset 5 also resets "hideCandidates" instead
  // of keeping the old value.
  return {{"vertical", changes->vertical},
          {"showCode", changes->showCode},
          {"hideCandidates", changes->hideCandidates}};
}

}  // namespace tolvane::frontend
