#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/table/output/output_state.h"

namespace tolvane::core {

// Keys that type Chinese punctuation: the quote key, the punctuation keys 186-192 and 219-221,
// and with Shift every key ResolveShiftChineseSymbol maps (the digits included).
bool IsChinesePunctuationKey(std::int32_t virtualKey, bool shift);

// The symbol of a shifted key ("！", "（", "《", "……", ...); with `englishPunctuation` the
// shifted United States character. None for a key without one.
std::optional<std::u16string> ResolveShiftChineseSymbol(std::int32_t virtualKey,
                                                        bool englishPunctuation);

// The symbol of an unshifted punctuation key ("，", "。", "、", "【", ...), or its ASCII character
// with `englishPunctuation`. The full stop stays "." after a digit and always clears
// `state.endsWithDigit`. The quote key gives none: it is served by SendHistory::EmitQuote.
std::optional<std::u16string> ResolveChineseSymbol(std::int32_t virtualKey, bool englishPunctuation,
                                                   bool slashIsDunhao, OutputState& state);

}  // namespace tolvane::core
