/*
 * Builds one snapshot of the settings: the catalog's getters fill the appearance fields, then
 * ReadCandidateOptions works through the input options. The switches pass their present value
 * along as the fallback, whereas the delays, the mask and the theme name are overwritten whatever
 * they held before.
 */
#include "frontend/panel/candidate_display_settings.h"

#include <algorithm>
#include <cmath>

#include "catalog/schema_catalog/option_values.h"
#include "catalog/schema_catalog/schema_catalog.h"
#include "platform/text/utf8.h"

namespace tolvane::frontend {
namespace {

// A missing or non-numeric option gives 0. Others are clamped first and then lose their fraction:
// -5 gives 0, 250.9 gives 250 and 90000 gives 60000.
std::uint32_t OptionMilliseconds(const catalog::InputOptions& options, std::string_view key) {
  const auto it = options.find(key);
  if (it == options.end() || !it->is_number()) {
    return 0;
  }
  const double value = it->get<double>();
  // NaN would pass through the clamp, and converting it to an integer is undefined, so non-finite
  // values are caught first; infinity therefore gives 0, not 60000.
  return std::isfinite(value) ? static_cast<std::uint32_t>(std::clamp(value, 0.0, 60000.0)) : 0;
}

}  // namespace

void ReadCandidateOptions(const catalog::InputOptions& options,
                          CandidateDisplaySettings& settings) {
  using catalog::OptionText;
  using catalog::OptionTruth;
  settings.showCode = OptionTruth(options, "showCode", settings.showCode);
  settings.showCandidateIndex =
      OptionTruth(options, "showCandidateIndex", settings.showCandidateIndex);
  settings.candidateDelayMs = OptionMilliseconds(options, "candidateDelayMs");
  settings.annotationDelayMs = OptionMilliseconds(options, "annotationDelayMs");
  settings.hideCandidates = OptionTruth(options, "hideCandidates", settings.hideCandidates);
  settings.showSplits = OptionTruth(options, "showSplits", settings.showSplits);
  const auto mask = platform::DecodeStrictUtf8(OptionText(options, "codeMask"));
  // A mask that fails to decode becomes empty, rather than keeping the earlier one.
  settings.codeMask = mask.value_or(u"");
  settings.builtinTheme = OptionText(options, "builtinTheme");
}

CandidateDisplaySettings TLCandidateDisplaySettings(const catalog::TolvaneSchemaCatalog& catalog,
                                                    std::string_view schemeName) {
  CandidateDisplaySettings settings;
  settings.skinName = catalog.skinName();
  settings.showAnnotations = catalog.showAnnotations();
  settings.rimeSchema = catalog.isRime(schemeName);
  settings.vertical = catalog.vertical();
  settings.fontSize = catalog.fontSize();
  settings.fontSequence = catalog.fontSequence();
  ReadCandidateOptions(catalog.inputOptions(), settings);
  return settings;
}

}  // namespace tolvane::frontend
