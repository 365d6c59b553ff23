/*
 * Checks how a caret's line is worked out when the input reports a rectangle as tall as the whole
 * window. The reported position is measured from the manager's frame, then placed inside the
 * focused field, which lies relative to the window's contents. A position outside the field gives
 * no line.
 */
#include "platform/window_tall_caret.h"

#include <gtest/gtest.h>

#include <vector>

namespace tolvane::platform {
namespace {

// In the entry, 198 high, the middle line starts (198 - 20) / 2 = 89 below the field's top, at 120
// + 1 + 89 = 210.
constexpr int kLine = 20;

// A window whose contents begin 1 right of and 20 below the manager's frame at 300,100.
constexpr ReportingWindow kWindow{{301, 120, 640, 600}, 300, 100};

TEST(WindowTallCaret, TheReportAndTheFieldGiveTheCaretLine) {
  // The flag tells a field of many lines, where the reported height down the field counts, from a
  // one-line entry, where it only has to fall inside.
  const FocusedField entry{{9, 1, 622, 198}, false};
  const FocusedField textArea{{0, 250, 640, 300}, true};
  struct Case {
    const char* what;
    ScreenRect reported;
    FocusedField field;
    std::optional<ScreenRect> line;
  };
  const std::vector<Case> cases = {
      // The caret 40 into the entry: 300 + 40 across, 100 + 32 down, the window's height.
      {"a one-line entry: its middle line",
       {340, 132, 50, 600},
       entry,
       ScreenRect{301 + 9 + 40, 120 + 1 + (198 - kLine) / 2, 0, kLine}},
      {"at the entry's start",
       {300, 132, 50, 600},
       entry,
       ScreenRect{310, 120 + 1 + (198 - kLine) / 2, 0, kLine}},
      {"a text area: the caret's own line",
       {312, 132 + 45, 50, 600},
       textArea,
       ScreenRect{301 + 12, 120 + 250 + 45, 0, kLine}},
      {"left of the field's window", {299, 132, 50, 600}, entry, std::nullopt},
      {"right of the field", {300 + 623, 132, 50, 600}, entry, std::nullopt},
      {"above where the module counts from", {340, 131, 50, 600}, entry, std::nullopt},
      {"below the field", {340, 132 + 198, 50, 600}, entry, std::nullopt},
      {"a field of no size", {340, 132, 50, 600}, FocusedField{{9, 1, 0, 0}, false}, std::nullopt},
  };
  // The far edges are outside: 132 + 198 is 198 below the start of a field 198 high, so it gives
  // no line.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WindowTallCaretLine(c.reported, kWindow, c.field, kLine), c.line);
  }
}

}  // namespace
}  // namespace tolvane::platform
