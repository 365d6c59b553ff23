#pragma once

// The options of whole-sentence input read from configuration pairs, as a session starts.

#include <string_view>

#include "core/sentence/input/runtime_sentence_input_settings.h"
#include "core/table/settings/config_defaults.h"

namespace tolvane::core {

// The paging, Enter, Tab, semicolon and quote fields come from the OrdinarySettings of the same
// pairs; "回删单位", "整句自动提前上屏", "`键拼音反查", "整句一码空格模式" and "保留最少编码数量"
// are read from the last pair with that key. Integers are parsed with the two sign texts. Never
// fails.
RuntimeSentenceInputSettings LoadSentenceInputSettings(const ConfigPairs& pairs,
                                                       std::u16string_view positiveSign,
                                                       std::u16string_view negativeSign);

}  // namespace tolvane::core
