/*
 * Turns candidate entries and typed symbols into the text to commit, by running them through
 * NormalizeOutputAction and keeping its text only when the result has kind 0. Any other kind hands
 * back the input, which lets action macros survive until JoinOutputTexts decides whether they
 * stand alone.
 */
#include "core/table/composition/candidate_output.h"

#include <array>

#include "core/table/output/output_action.h"
#include "core/table/output/output_state.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::core {

std::u16string CandidateOutputText(std::u16string_view entry, const OutputContext& context) {
  const std::u16string_view commit = CandidateCommitText(entry);
  auto action = NormalizeOutputAction(commit, context);
  if (action.kind == 0) {
    return std::move(action.text);
  }
  return std::u16string(commit);
}

bool IsOutputActionMacro(std::u16string_view text) {
  static constexpr std::array<std::u16string_view, 3> kMacros = {u"{添加}", u"{加词}",
                                                                 u"{隐藏候选}"};
  for (std::u16string_view macro : kMacros) {
    if (text == macro) {
      return true;
    }
  }
  return false;
}

std::u16string JoinOutputTexts(std::u16string_view first, std::u16string_view second) {
  // The empty third text does not count as a neighbour, so a macro joined to nothing is still
  // kept.
  return JoinOutputTexts(first, second, std::u16string_view());
}

std::u16string JoinOutputTexts(std::u16string_view first, std::u16string_view second,
                               std::u16string_view third) {
  const std::array<std::u16string_view, 3> texts = {first, second, third};
  std::size_t nonEmpty = 0;
  for (std::u16string_view text : texts) {
    nonEmpty += text.empty() ? 0 : 1;
  }
  std::u16string joined;
  for (std::u16string_view text : texts) {
    // "{加词}" with "好" gives "好", while two macros joined together drop each other and give an
    // empty text.
    if (nonEmpty > 1 && IsOutputActionMacro(text)) {
      continue;
    }
    joined += text;
  }
  return joined;
}

std::u16string ShapeFollowingSymbol(std::u16string_view before, std::u16string_view symbol,
                                    const OutputContext& context) {
  // Comes before the macros so that they cannot reshape the symbol: "。" after a text ending in 3
  // becomes ".".
  if (symbol == u"。" && IsOutputEndingWithDigit(before)) {
    return u".";
  }
  auto action = NormalizeOutputAction(symbol, context);
  if (action.kind == 0) {
    return std::move(action.text);
  }
  return std::u16string(symbol);
}

}  // namespace tolvane::core
