#pragma once

#include <string>
#include <string_view>

#include "core/table/output/output_context.h"

namespace tolvane::core {

// The text a composition commits for a candidate entry: its commit text passed through the output
// macros. Action macros ("{添加}", "{加词}", "{隐藏候选}") come back unchanged so that the key
// post-processor still recognises them.
std::u16string CandidateOutputText(std::u16string_view entry, const OutputContext& context);

// True for the texts that stand for an action rather than for text.
bool IsOutputActionMacro(std::u16string_view text);

// Joins committed texts. An action macro joined to any other text contributes nothing, so a
// macro never reaches a document as literal text; alone it is kept for the post-processor.
std::u16string JoinOutputTexts(std::u16string_view first, std::u16string_view second);
std::u16string JoinOutputTexts(std::u16string_view first, std::u16string_view second,
                               std::u16string_view third);

// Shapes the symbol typed after the committed text `before`: a full stop after a digit stays a
// full stop, any other symbol goes through the output macros.
std::u16string ShapeFollowingSymbol(std::u16string_view before, std::u16string_view symbol,
                                    const OutputContext& context);

}  // namespace tolvane::core
