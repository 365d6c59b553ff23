#pragma once

// Applications do not agree on what they report as the caret. Most send the caret's own
// rectangle; some toolkits send a rectangle as tall as the window, whose top-left corner is near
// the caret, or an entry's whole text area, with its line in the middle; X input-method clients
// send a point (the baseline where text begins) with no size, or nothing at all. This makes one
// usable caret of any of them, in the desktop's device pixels.

#include <functional>
#include <optional>

#include "platform/text_client.h"

namespace tolvane {

// A caret at least this many nominal lines tall is no caret but a field or a window.
inline constexpr int kTallestCaretLines = 6;

// The caret to place the candidate window at; nullopt when there is none (the window hides).
// `lineHeight` is a nominal line in device pixels (> 0). `focusedWindow` answers the frame of
// the window that has the keyboard, if any; it is asked only when the report needs it.
// `windowTallCaret`, asked only for a report as tall as its window, may answer where in the
// window the caret is; without an answer only the report's corner is used.
std::optional<platform::ScreenRect> TLCandidateReportedCaret(
    const std::optional<platform::ScreenRect>& reported, int lineHeight,
    const std::function<std::optional<platform::ScreenRect>()>& focusedWindow,
    const std::function<std::optional<platform::ScreenRect>(const platform::ScreenRect& reported)>&
        windowTallCaret = {});

}  // namespace tolvane
