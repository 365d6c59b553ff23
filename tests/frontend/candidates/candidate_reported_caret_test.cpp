/*
 * Checks how a reported caret rectangle, which may be missing, empty or far too tall, becomes one
 * that a window can be placed by. A plausible caret passes through; the others are cut to a line
 * of the given height, with the focused window as reference. The window and the caret inside it
 * come from callbacks, and the tests record whether these are called, so a needless query fails as
 * well.
 */
#include "frontend/candidates/candidate_reported_caret.h"

#include <gtest/gtest.h>

#include <vector>

namespace tolvane {
namespace {

using platform::ScreenRect;

constexpr int kLine = 20;

TEST(CandidateReportedCaret, EveryKindOfReportBecomesAUsableCaret) {
  const ScreenRect window{100, 200, 400, 300};
  struct Case {
    const char* what;
    std::optional<ScreenRect> reported;
    std::optional<ScreenRect> focused;
    std::optional<ScreenRect> caret;
    bool asksWindow;
  };
  // A window-tall report keeps its corner and shrinks to one line. A 198 high text area gives its
  // middle line: 220 + (198 - 20) / 2 = 309. A point without height is taken as a baseline, so the
  // line goes above it. An all-zero, missing or negatively sized report falls back to the window's
  // last line, 200 + 300 - 20 = 480, and to nothing if the window is unknown or empty.
  const std::vector<Case> cases = {
      {"a caret as it should be", ScreenRect{150, 220, 0, 18}, window, ScreenRect{150, 220, 0, 18},
       false},
      {"a tall line is still a caret", ScreenRect{150, 220, 1, 40}, window,
       ScreenRect{150, 220, 1, 40}, false},
      {"as tall as the window: its corner", ScreenRect{439, 269, 50, 300}, window,
       ScreenRect{439, 269, 0, kLine}, true},
      {"a tall field's text area: its middle line", ScreenRect{150, 220, 0, 198}, window,
       ScreenRect{150, 309, 0, kLine}, true},
      {"taller than any line in no known window: its corner", ScreenRect{150, 220, 0, 198},
       std::nullopt, ScreenRect{150, 220, 0, kLine}, true},
      {"as tall as a small window", ScreenRect{120, 210, 50, 90}, ScreenRect{100, 200, 300, 100},
       ScreenRect{120, 210, 0, kLine}, true},
      {"a tall caret in a big window", ScreenRect{120, 210, 2, 90}, window,
       ScreenRect{120, 210, 2, 90}, true},
      {"a point on the baseline", ScreenRect{253, 133, 0, 0}, window,
       ScreenRect{253, 133 - kLine, 0, kLine}, false},
      {"nothing: the window's last line", ScreenRect{}, window,
       ScreenRect{100, 500 - kLine, 0, kLine}, true},
      {"no report: the window's last line", std::nullopt, window,
       ScreenRect{100, 500 - kLine, 0, kLine}, true},
      {"nothing and no window", std::nullopt, std::nullopt, std::nullopt, true},
      {"nothing and an empty window", ScreenRect{}, ScreenRect{100, 200, 0, 0}, std::nullopt, true},
      {"a negative size", ScreenRect{150, 220, -1, 18}, window,
       ScreenRect{100, 500 - kLine, 0, kLine}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool asked = false;
    const auto caret = TLCandidateReportedCaret(c.reported, kLine, [&] {
      asked = true;
      return c.focused;
    });
    EXPECT_EQ(caret, c.caret);
    EXPECT_EQ(asked, c.asksWindow);
  }
  // Without a way to ask, a report that needs the window gives what it can.
  EXPECT_EQ(TLCandidateReportedCaret(std::nullopt, kLine, {}), std::nullopt);
  // Without a window, height 90 cannot be compared with anything and passes unchanged, unlike 198
  // in the table above.
  EXPECT_EQ(TLCandidateReportedCaret(ScreenRect{120, 210, 50, 90}, kLine, {}),
            (ScreenRect{120, 210, 50, 90}));
}

// Only a report as tall as its window is asked after, and an answer stands for its corner.
TEST(CandidateReportedCaret, AWindowTallCaretIsPlacedWhereTheWindowSaysItIs) {
  const ScreenRect window{100, 200, 400, 300};
  const ScreenRect inField{160, 290, 0, kLine};
  struct Case {
    const char* what;
    ScreenRect reported;
    std::optional<ScreenRect> answer;
    ScreenRect caret;
    bool asks;
  };
  const std::vector<Case> cases = {
      {"known in the window", ScreenRect{139, 232, 50, 300}, inField, inField, true},
      {"not known: its corner", ScreenRect{139, 232, 50, 300}, std::nullopt,
       ScreenRect{139, 232, 0, kLine}, true},
      {"a field's text area is not asked after", ScreenRect{150, 220, 0, 198}, inField,
       ScreenRect{150, 309, 0, kLine}, false},
      {"nor a caret", ScreenRect{150, 220, 0, 18}, inField, ScreenRect{150, 220, 0, 18}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<ScreenRect> asked;
    const auto caret = TLCandidateReportedCaret(
        c.reported, kLine, [&] { return std::optional<ScreenRect>(window); },
        [&](const ScreenRect& reported) {
          // Keeping the argument shows both that the callback ran and that it got the report as it
          // came, before any cut to one line.
          asked = reported;
          return c.answer;
        });
    EXPECT_EQ(caret, c.caret);
    EXPECT_EQ(asked, c.asks ? std::optional<ScreenRect>(c.reported) : std::nullopt);
  }
}

}  // namespace
}  // namespace tolvane
