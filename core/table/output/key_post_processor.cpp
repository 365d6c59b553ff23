#include "core/table/output/key_post_processor.h"

#include <utility>

#include "core/table/keys/virtual_keys.h"

namespace tolvane::core {
void KeyPostProcessor::Process(std::int32_t virtualKey, bool keyDown, bool shift, bool control,
                               bool alt, bool win, bool capsLock, PostProcessResult& result,
                               OutputContext context) {
  if (!result.commit.empty()) {
    OutputAction action = state.Normalize(result.commit, std::move(context));
    result.commit = std::move(action.text);
    result.action = action.kind;
    if (action.kind == kOutputAddWord || action.kind == kOutputHideCandidates) {
      result.composition.clear();
      result.composing = false;
    }
  }
  if (keyDown && !result.handled) {
    if (virtualKey == kVirtualKeyBackspace)
      history.Backspace();
    history.AppendPassThrough(virtualKey, shift, control, alt, win, capsLock);
  }
  if (!result.commit.empty())
    history.Append(result.commit);
  state.Observe(virtualKey, keyDown, result.handled, result.commit, shift, control, alt, win);
}

}  // namespace tolvane::core
