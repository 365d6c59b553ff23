#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/table/output/output_context.h"

namespace tolvane::core {

// Kinds of output action; PostProcessResult::action holds one of them.
inline constexpr std::int32_t kOutputText = 0;
inline constexpr std::int32_t kOutputAddWord = 1;         // "{添加}" or "{加词}"
inline constexpr std::int32_t kOutputHideCandidates = 2;  // "{隐藏候选}"

struct OutputAction {
  std::int32_t kind = kOutputText;
  std::u16string text;  // empty for the add-word and hide-candidates kinds
};

// Expands an output macro: add word, hide candidates, a random choice "{a|b|c}", the full stop
// after a digit, "{重复上屏}" and the date and time macros. Any other text passes unchanged.
// Throws std::out_of_range "Random output index" for a random index outside the pieces and
// std::invalid_argument "Invalid output clock fields" for a clock field out of range.
OutputAction NormalizeOutputAction(std::u16string_view text, const OutputContext& context);

}  // namespace tolvane::core
