#pragma once

// GTK 4's IBus module on X11 reports its caret as the text widget's own caret x (its y and a
// line's height lost) counted from the origin of the window manager's frame, 32 pixels lower,
// 50 wide and as tall as the window: where the widget lies in its window is lost. The
// accessibility bus tells it: the focused widget's extents within its window. This puts the two
// together into the caret's line.

#include <optional>

#include "platform/text_client.h"

namespace tolvane::platform {

// What the module adds below the frame's origin.
inline constexpr int kWindowTallCaretDrop = 32;

// The window the report came from, in device pixels on the desktop.
struct ReportingWindow {
  ScreenRect frame;  // its contents, without the manager's decorations
  int outerX = 0;    // the manager's frame around it, the origin the module counts from
  int outerY = 0;
};

// The focused text widget, as the accessibility bus tells it.
struct FocusedField {
  ScreenRect extents;  // within its window
  bool multiLine = false;
};

// The caret's line, `lineHeight` tall and 0 wide, in a single-line field its middle line; nullopt
// when the report does not fall inside the field (it came from another widget).
std::optional<ScreenRect> WindowTallCaretLine(const ScreenRect& reported,
                                              const ReportingWindow& window,
                                              const FocusedField& field, int lineHeight);

}  // namespace tolvane::platform
