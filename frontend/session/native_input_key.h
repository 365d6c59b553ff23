#pragma once

// Key events in the engines' key vocabulary (Windows virtual-key codes).

#include <cstdint>

#include "platform/key_event.h"

namespace tolvane::frontend {

// The Windows virtual-key code of the physical key of the US layout that `event` names: Return,
// Tab, Space, Delete, Escape, Page Up and Page Down by key code, letters, digits and the
// punctuation keys by their character (a shifted symbol counts as its key). 0 for any other key.
// The Shift state travels separately.
std::int32_t TLNativeInputKey(const platform::KeyEvent& event);

}  // namespace tolvane::frontend
