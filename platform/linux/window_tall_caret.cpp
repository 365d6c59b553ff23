#include "platform/window_tall_caret.h"

namespace tolvane::platform {

std::optional<ScreenRect> WindowTallCaretLine(const ScreenRect& reported,
                                              const ReportingWindow& window,
                                              const FocusedField& field, int lineHeight) {
  const ScreenRect& extents = field.extents;
  const int across = reported.x - window.outerX;
  const int down = reported.y - window.outerY - kWindowTallCaretDrop;
  if (extents.width <= 0 || extents.height <= 0 || across < 0 || across > extents.width ||
      down < 0 || down >= extents.height)
    return std::nullopt;
  // A one-line widget gives y 0 and its own height: its line is centred in it.
  const int top = field.multiLine ? down : (extents.height - lineHeight) / 2;
  return ScreenRect{window.frame.x + extents.x + across, window.frame.y + extents.y + top, 0,
                    lineHeight};
}

}  // namespace tolvane::platform
