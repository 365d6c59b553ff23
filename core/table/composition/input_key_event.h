#pragma once

#include <cstdint>
#include <string>

namespace tolvane::core {

// A key as the sentence host records it. The table session reads only the modifier flags.
struct InputKeyEvent {
  std::int32_t virtualKey = 0;
  std::int32_t scanCode = 0;
  std::int32_t flags = 0;
  std::u16string kind = u"down";
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool win = false;
  bool capsLock = false;
};

}  // namespace tolvane::core
