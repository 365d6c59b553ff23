#include "core/table/output/output_state.h"

#include "core/table/keys/virtual_keys.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::core {
namespace {

bool isDigitKey(std::int32_t key) {
  return IsAnyDigitVirtualKey(key);
}

// Shift, Control, Alt, Caps Lock, the Win keys and the left and right variants.
bool isModifierKey(std::int32_t key) {
  return IsModifierVirtualKey(key) || key == kVirtualKeyCapsLock;
}

}  // namespace

OutputAction OutputState::Normalize(std::u16string_view text, OutputContext context) const {
  context.afterDigit = endsWithDigit;
  context.lastText = lastText;
  return NormalizeOutputAction(text, context);
}

void OutputState::Observe(std::int32_t virtualKey, bool keyDown, bool committed,
                          std::u16string_view text, bool shift, bool control, bool alt, bool win) {
  if (committed && !text.empty())
    lastText = std::u16string(text);
  if (!keyDown)
    return;
  if (!text.empty() && IsOutputEndingWithDigit(text)) {
    endsWithDigit = true;
    return;
  }
  if (text.empty() && !committed &&
      IsPassThroughOutputDigit(virtualKey, shift, control, alt, win)) {
    endsWithDigit = true;
    return;
  }
  if (!isModifierKey(virtualKey))
    endsWithDigit = false;
}

bool IsOutputEndingWithDigit(std::u16string_view text) {
  if (text.empty())
    return false;
  const char16_t last = text.back();
  const bool digit = (last >= u'0' && last <= u'9') || (last >= u'\uFF10' && last <= u'\uFF19');
  return digit && TextElementStarts(text).back() == text.size() - 1;
}

bool IsPassThroughOutputDigit(std::int32_t virtualKey, bool shift, bool control, bool alt,
                              bool win) {
  return isDigitKey(virtualKey) && !shift && !control && !alt && !win;
}

}  // namespace tolvane::core
