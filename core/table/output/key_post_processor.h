#pragma once

#include <cstdint>

#include "core/table/output/output_context.h"
#include "core/table/output/output_state.h"
#include "core/table/output/post_process_result.h"
#include "core/table/output/send_history.h"

namespace tolvane::core {

// Finishes every key of one input session: shapes the committed text through the output macros,
// records what reaches the document in the send history and updates the output state.
struct KeyPostProcessor {
  SendHistory history;
  OutputState state;

  // `context` supplies the random source and the clock; its `afterDigit` and `lastText` are
  // replaced by `state` before shaping. An action macro empties the composition of `result`.
  void Process(std::int32_t virtualKey, bool keyDown, bool shift, bool control, bool alt, bool win,
               bool capsLock, PostProcessResult& result, OutputContext context);
};

}  // namespace tolvane::core
