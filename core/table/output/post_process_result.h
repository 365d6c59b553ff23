#pragma once

#include <cstdint>
#include <string>

#include "core/table/output/output_action.h"

namespace tolvane::core {

// What a table composition answers for one key. Every handled key is finished by
// KeyPostProcessor::Process, which shapes `commit` and fills `action`.
struct PostProcessResult {
  bool handled = false;               // the key was consumed and does not reach the application
  std::u16string commit;              // text to commit
  std::u16string composition;         // composition text to show
  bool composing = false;             // a composition remains open
  std::int32_t action = kOutputText;  // output-action kind of `commit`
  bool reserved = false;              // kept for the record layout; always false, read by nothing
};

}  // namespace tolvane::core
