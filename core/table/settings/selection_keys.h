#pragma once

// Selection keys: which key press chooses which candidate of the page, and the text it yields.
// Keys are Windows virtual-key codes throughout.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/table/output/output_context.h"

namespace tolvane::core {

// Choice number (1 to 10 mean anything) to its keys; an empty list leaves the choice unbound.
using SelectionBindings = std::map<std::int32_t, std::vector<std::int32_t>>;

// Keys 1 to 9 choose candidates 1 to 9, key 0 chooses candidate 10.
SelectionBindings DefaultSelectionBindings();

struct SelectionOutcome {
  bool handled = false;
  std::u16string text;  // the text to commit; empty when the key chose nothing
};

// Immutable after construction; copied by value into sessions, readable from any thread.
class SelectionKeys {
 public:
  SelectionKeys() : SelectionKeys(DefaultSelectionBindings()) {}
  // A key bound to two choices belongs to the lower one; choices outside 1 to 10 are ignored.
  explicit SelectionKeys(const SelectionBindings& bindings);

  // The key's choice; an unbound left or right modifier (160-165, 92) falls back to its
  // generic key (16, 17, 18, 91).
  std::optional<std::int32_t> Number(std::int32_t virtualKey) const;

  // Chooses among the page's entry tokens ("display U+001E commit"). A chosen candidate yields
  // its commit text with output macros expanded (an action macro such as "{添加}" is returned
  // as written, for the post-processor to act on). A digit key beyond the page yields the first
  // candidate followed by that digit; an action macro contributes no text there. Any other
  // bound key beyond the page, or any bound key on an empty page, is handled with no text.
  SelectionOutcome Select(std::int32_t virtualKey, std::span<const std::u16string> candidates,
                          const OutputContext& context) const;

 private:
  std::unordered_map<std::int32_t, std::int32_t> choiceOfKey_;
};

// The left or right variant of Shift (by scan code 0x2A or 0x36), Control and Alt (by the
// extended flag); every other key unchanged.
std::int32_t ResolveSelectionVirtualKey(std::int32_t virtualKey, std::uint32_t scanCode,
                                        bool extended);

}  // namespace tolvane::core
