#include "frontend/candidates/candidate_reported_caret.h"

namespace tolvane {
namespace {

using platform::ScreenRect;

bool isNothing(const ScreenRect& rect) {
  return rect == ScreenRect{};
}

// A line of text beginning at the point: X input-method clients report the baseline.
ScreenRect lineAboveBaseline(int x, int baseline, int lineHeight) {
  return {x, baseline - lineHeight, 0, lineHeight};
}

}  // namespace

std::optional<ScreenRect> TLCandidateReportedCaret(
    const std::optional<ScreenRect>& reported, int lineHeight,
    const std::function<std::optional<ScreenRect>()>& focusedWindow,
    const std::function<std::optional<ScreenRect>(const ScreenRect& reported)>& windowTallCaret) {
  const auto window = [&]() -> std::optional<ScreenRect> {
    if (!focusedWindow)
      return std::nullopt;
    const std::optional<ScreenRect> frame = focusedWindow();
    if (frame && (frame->width <= 0 || frame->height <= 0))
      return std::nullopt;
    return frame;
  };
  if (!reported || isNothing(*reported) || reported->width < 0 || reported->height < 0) {
    // Nothing known but the window: the window's last line, where a terminal's prompt is.
    const std::optional<ScreenRect> frame = window();
    if (!frame)
      return std::nullopt;
    return lineAboveBaseline(frame->x, frame->y + frame->height, lineHeight);
  }
  if (reported->height == 0)
    return lineAboveBaseline(reported->x, reported->y, lineHeight);
  if (reported->height <= 2 * lineHeight)
    return reported;
  const bool tallerThanAnyLine = reported->height >= kTallestCaretLines * lineHeight;
  const std::optional<ScreenRect> frame = window();
  // As tall as the window the caret is in (GTK 4's module sends the window's height): only its
  // top-left corner is the caret's. So too for any such height when the window is unknown.
  if ((frame && 4 * reported->height >= 3 * frame->height) || (tallerThanAnyLine && !frame)) {
    if (windowTallCaret) {
      if (const std::optional<ScreenRect> caret = windowTallCaret(*reported))
        return caret;
    }
    return ScreenRect{reported->x, reported->y, 0, lineHeight};
  }
  // A field's whole text area, whose one line is centred in it (GTK 3's entries send that).
  if (tallerThanAnyLine)
    return ScreenRect{reported->x, reported->y + (reported->height - lineHeight) / 2, 0,
                      lineHeight};
  return reported;
}

}  // namespace tolvane
