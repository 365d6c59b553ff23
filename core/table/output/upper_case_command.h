#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvane::core {

// Classes of a collected upper-case text.
inline constexpr std::int32_t kUpperCasePlain = 0;
inline constexpr std::int32_t kUpperCaseTimer = 1;   // "Ds" and a number of minutes
inline constexpr std::int32_t kUpperCaseAmount = 2;  // "S" and an amount

// "Ds"/"DS" or "S" followed by digits and commas with at most one "." that is followed by a
// digit or comma; a final line feed is ignored. «S12,345.50» and «Ds15» are commands, «S12.» not.
std::int32_t ClassifyUpperCaseCommand(std::u16string_view text);

// Whether the text after a leading "D", "S" or "d" reads as a floating-point number, so that a
// "," or "." typed next goes on with the number instead of ending the entry.
bool IsUpperCaseNumericPrefix(std::u16string_view text);

// An amount command written in Chinese capital numerals: «S1234.5» gives «壹仟贰佰叁拾肆元伍角».
// A text that is not an amount, or an amount too large, gives "数字格式错误!".
std::u16string ConvertUpperCaseCurrency(std::u16string_view text);

}  // namespace tolvane::core
