#pragma once

// The settings one candidate refresh reads: the catalog's appearance values and the input
// options that shape the window, taken once at the start of the refresh.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/settings/settings_document.h"

namespace tolvane::catalog {
class TolvaneSchemaCatalog;
}

namespace tolvane::frontend {

struct CandidateDisplaySettings {
  std::string skinName;  // "" = the built-in theme
  bool showAnnotations = true;
  bool rimeSchema = false;  // the schema refreshed for is a Rime schema
  bool vertical = true;
  double fontSize = 20;
  std::vector<std::string> fontSequence;

  bool showCode = false;
  bool showCandidateIndex = true;
  std::uint32_t candidateDelayMs = 0;
  std::uint32_t annotationDelayMs = 0;
  bool hideCandidates = false;
  std::u16string codeMask;
  bool showSplits = false;
  std::string builtinTheme;  // "" = "默认"
};

// The input options of these names, over the defaults above.
void ReadCandidateOptions(const catalog::InputOptions& options, CandidateDisplaySettings& settings);

// The catalog's values for the schema `schemeName`.
CandidateDisplaySettings TLCandidateDisplaySettings(const catalog::TolvaneSchemaCatalog& catalog,
                                                    std::string_view schemeName);

}  // namespace tolvane::frontend
