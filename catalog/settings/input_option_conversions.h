#pragma once

// Input options turned into the engines' settings records. Every conversion accepts a partial
// or unvalidated dictionary and falls back to the definition's default; none of them fails.

#include <cstdint>

#include "catalog/settings/settings_document.h"
#include "core/sentence/input/runtime_sentence_input_settings.h"
#include "core/sentence/runtime_sentence_settings.h"
#include "core/table/settings/config_defaults.h"
#include "core/table/settings/ordinary_settings.h"
#include "core/table/settings/selection_keys.h"

namespace tolvane::catalog {

// One (title, value text) pair per definition, in table order: the option's value when
// present, else its default; booleans as "是"/"否", numbers in decimal, strings as they are.
// Callers pass validated options.
core::ConfigPairs TLInputOptionPairs(const InputOptions& options);

// LoadOrdinarySettings over TLInputOptionPairs, signs "+" and "-", epoch 0.
core::OrdinarySettings TLOrdinaryOptions(const InputOptions& options);

// LoadSentenceInputSettings over TLInputOptionPairs, signs "+" and "-".
core::RuntimeSentenceInputSettings TLSentenceOptions(const InputOptions& options);

// Applies "sentenceOptimalLimit", "sentenceAutoSelectMinimum" (with the automatic-selection
// switch, on when above 0) and "sentenceFullCodeWhitelist" to `settings` when they validate;
// every other field, and each missing or invalid option's field, passes through.
core::RuntimeSentenceSettings TLApplySentenceDecoderOptions(const InputOptions& options,
                                                            core::RuntimeSentenceSettings settings);

// Choice number (1 to 10) to the Windows virtual keys of "ordinarySelectionKeys" in token order;
// DefaultSelectionBindings when the text is invalid. A "None" group has no entry.
core::SelectionBindings TLSelectionOptions(const InputOptions& options);

// Whether a new session starts in Chinese: "defaultChinese" when it validates, else true.
bool TLInitialChinese(const InputOptions& options);

}  // namespace tolvane::catalog
