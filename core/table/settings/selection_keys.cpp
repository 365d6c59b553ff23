#include "core/table/settings/selection_keys.h"

#include "core/table/keys/virtual_keys.h"
#include "core/table/output/output_action.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::core {
namespace {

constexpr std::int32_t kFirstChoice = 1;
constexpr std::int32_t kLastChoice = 10;
// The keyboard's scan codes of the two Shift keys, which share one virtual key.
constexpr std::uint32_t kLeftShiftScanCode = 0x2A;
constexpr std::uint32_t kRightShiftScanCode = 0x36;

// The generic key of a left or right modifier, or nothing.
std::optional<std::int32_t> GenericModifier(std::int32_t virtualKey) {
  switch (virtualKey) {
    case kVirtualKeyLeftShift:
    case kVirtualKeyRightShift:
      return kVirtualKeyShift;
    case kVirtualKeyLeftControl:
    case kVirtualKeyRightControl:
      return kVirtualKeyControl;
    case kVirtualKeyLeftAlt:
    case kVirtualKeyRightAlt:
      return kVirtualKeyAlt;
    case kVirtualKeyRightWindows:
      return kVirtualKeyLeftWindows;
    default:
      return std::nullopt;
  }
}

// What a candidate commits: its commit text with macros expanded, or, for an action macro, the
// macro as written. `isAction` tells which.
std::u16string PageText(std::u16string_view entry, const OutputContext& context, bool& isAction) {
  const std::u16string_view commit = CandidateCommitText(entry);
  OutputAction action = NormalizeOutputAction(commit, context);
  isAction = action.kind != kOutputText;
  return isAction ? std::u16string(commit) : std::move(action.text);
}

}  // namespace

SelectionBindings DefaultSelectionBindings() {
  SelectionBindings bindings;
  for (std::int32_t choice = 1; choice <= 9; ++choice) {
    bindings[choice] = {u'0' + choice};
  }
  bindings[kLastChoice] = {u'0'};
  return bindings;
}

SelectionKeys::SelectionKeys(const SelectionBindings& bindings) {
  for (const auto& [choice, keys] : bindings) {
    if (choice < kFirstChoice || choice > kLastChoice) {
      continue;
    }
    for (const std::int32_t key : keys) {
      choiceOfKey_.emplace(key, choice);  // the map is ordered, so a lower choice came first
    }
  }
}

std::optional<std::int32_t> SelectionKeys::Number(std::int32_t virtualKey) const {
  if (const auto found = choiceOfKey_.find(virtualKey); found != choiceOfKey_.end()) {
    return found->second;
  }
  if (const auto generic = GenericModifier(virtualKey)) {
    if (const auto found = choiceOfKey_.find(*generic); found != choiceOfKey_.end()) {
      return found->second;
    }
  }
  return std::nullopt;
}

SelectionOutcome SelectionKeys::Select(std::int32_t virtualKey,
                                       std::span<const std::u16string> candidates,
                                       const OutputContext& context) const {
  const auto choice = Number(virtualKey);
  if (!choice) {
    return {};
  }
  const std::size_t chosen = std::size_t(*choice);
  bool isAction = false;
  if (candidates.empty()) {
    return {true, {}};
  }
  if (chosen <= candidates.size()) {
    return {true, PageText(candidates[chosen - 1], context, isAction)};
  }
  if (!IsAnyDigitVirtualKey(virtualKey)) {
    return {true, {}};
  }
  // The first candidate is committed and the digit typed after it. An action macro would only
  // reach the document as literal text once joined to the digit, so it contributes nothing.
  std::u16string text = PageText(candidates.front(), context, isAction);
  if (isAction) {
    text.clear();
  }
  text += char16_t(u'0' + *choice % 10);
  return {true, std::move(text)};
}

std::int32_t ResolveSelectionVirtualKey(std::int32_t virtualKey, std::uint32_t scanCode,
                                        bool extended) {
  switch (virtualKey) {
    case kVirtualKeyControl:
      return extended ? kVirtualKeyRightControl : kVirtualKeyLeftControl;
    case kVirtualKeyAlt:
      return extended ? kVirtualKeyRightAlt : kVirtualKeyLeftAlt;
    case kVirtualKeyShift:
      return scanCode == kLeftShiftScanCode    ? kVirtualKeyLeftShift
             : scanCode == kRightShiftScanCode ? kVirtualKeyRightShift
                                               : kVirtualKeyShift;
    default:
      return virtualKey;
  }
}

}  // namespace tolvane::core
