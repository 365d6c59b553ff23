#pragma once

// The caret of a client that reports it as tall as its window (GTK 4's IBus module), placed in
// the focused field as the desktop's accessibility bus tells it. The bus is asked without waiting:
// the field's extents are fetched when the focus moves to it and again when its report changes,
// and an answer gives what was fetched last. Without the bus, or while it has not answered,
// there is no answer. Main thread only.

#include <optional>

#include "platform/text_client.h"

namespace tolvane::platform {

// Starts following the focus on the accessibility bus; once started, later calls do nothing.
void FollowAccessibleFocus();

// The caret's line for the window-tall `reported` rectangle, `lineHeight` tall; nullopt when
// the focused field is not known for the window that has the keyboard.
std::optional<ScreenRect> AccessibleCaretLine(const ScreenRect& reported, int lineHeight);

}  // namespace tolvane::platform
