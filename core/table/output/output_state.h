#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/table/output/output_action.h"
#include "core/table/output/output_context.h"

namespace tolvane::core {

// What the output macros remember between keys: whether the last output ended with a digit (a
// full stop after it stays ".") and the last committed text (for "{重复上屏}").
struct OutputState {
  bool endsWithDigit = false;
  std::u16string lastText = u"重复上屏";

  // NormalizeOutputAction with this state as the context's `afterDigit` and `lastText`.
  OutputAction Normalize(std::u16string_view text, OutputContext context) const;
  // Records one key and the text it produced; `committed` marks text the engine committed.
  void Observe(std::int32_t virtualKey, bool keyDown, bool committed, std::u16string_view text,
               bool shift, bool control, bool alt, bool win);
};

// The last grapheme cluster is a single ASCII or full-width digit.
bool IsOutputEndingWithDigit(std::u16string_view text);

// A main-row (48-57) or keypad (96-105) digit key with no modifier held.
bool IsPassThroughOutputDigit(std::int32_t virtualKey, bool shift, bool control, bool alt,
                              bool win);

}  // namespace tolvane::core
