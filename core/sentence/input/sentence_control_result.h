#pragma once

// The answer of a sentence composition to a control key.

#include <optional>
#include <string>

namespace tolvane::core {

struct SentenceControlResult {
  bool handled = false;       // the key belonged to the composition
  bool needsCurrent = false;  // the key needs the current decode; wait for it and ask again
  std::optional<std::u16string> commit;  // text to commit to the document
};

}  // namespace tolvane::core
