/*
 * Checks the path from a reported caret to the origin of the candidate window. Point rectangles
 * become device rectangles, an anchor decides which caret to follow, and an orientation puts the
 * window below or above it and pulls it into the work area, after which the result goes back to
 * points. Anchor and orientation remember earlier calls, so some tests feed one object a sequence
 * of steps whose order matters, while others start afresh for each table row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "frontend/candidates/candidate_caret_anchor.h"
#include "frontend/candidates/candidate_geometry.h"
#include "frontend/candidates/candidate_orientation.h"
#include "frontend/candidates/candidate_viewport.h"
#include "frontend/candidates/device_rect.h"

namespace tolvane {
namespace {

using tsf::RECT;

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// Each edge is scaled and rounded on its own. In the first row 10.25 · 2 = 20.5 gives left 21,
// (10.25 + 5.5) · 2 = 31.5 gives right 32, and -23.25 · 2 = -46.5 gives top -47. Values past int32
// stop at kMax or kMin. A NaN x turns both left and right into 0, because right is computed from
// x.
TEST(DeviceRect, RoundsHalfAwayFromZeroAndSaturates) {
  struct Case {
    PointRect points;
    double scale;
    RECT expected;
  } cases[] = {
      {{10.25, -23.25, 5.5, 3}, 2, {21, -47, 32, -41}},
      {{-10.25, 19.25, 0, 1}, 2, {-21, 39, -21, 41}},
      {{1, -6, 3, 4}, 1, {1, -6, 4, -2}},
      {{2e9, 3e9, 1e9, 0}, 2, {kMax, kMax, kMax, kMax}},
      {{-2e9, -4e9, 0, 1e9}, 2, {kMin, kMin, kMin, kMin}},
      {{std::nan(""), -1, 1, 1}, 1, {0, -1, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tsf::deviceRectFromPoints(c.points, c.scale), c.expected)
        << c.points.x << "," << c.points.y;
  }
  EXPECT_EQ(tsf::pointsFromDeviceRect({21, -47, 32, -41}, 2), (PointRect{10.5, -23.5, 5.5, 3}));
  // kMax - kMin is 2^32 - 1, which overflows int32, so the subtraction has to happen in a wider
  // type.
  EXPECT_EQ(tsf::pointsFromDeviceRect({kMin, 0, kMax, 0}, 1).width, 4294967295.0);
}

TEST(CaretUsability, NeedsHeightAndNoNegativeWidth) {
  EXPECT_TRUE(tsf::isUsableCaret({5, 10, 5, 11}));  // 1 pixel high, 0 wide
  EXPECT_FALSE(tsf::isUsableCaret({5, 10, 5, 10}));
  EXPECT_FALSE(tsf::isUsableCaret({6, 10, 5, 20}));
  EXPECT_TRUE(isUsableCaretRect({1, 2, 0, 1}));
  EXPECT_FALSE(isUsableCaretRect({1, 2, 0, 0}));
  EXPECT_FALSE(isUsableCaretRect({1, INFINITY, 0, 1}));
}

tsf::CandidatePlacementEnvironment hostWithWork(RECT work, std::uint32_t dpi = 96) {
  tsf::CandidatePlacementEnvironment e;
  e.monitor = 1;
  e.dpi = dpi;
  e.work = work;
  return e;
}

const RECT kScreen{0, 0, 1920, 1080};
const tsf::CandidateOffsets kNoOffsets;
const tsf::CandidateOffsets kShifted{
    .below = {3, -4}, .above = {0, 0}, .topPadding = 0, .bottomPadding = 0};
// Padding may hang out of the work area: a window too tall for the area starts at -10 instead of
// 0, which brings the content under the padding to the area's top edge.
const tsf::CandidateOffsets kPadded{
    .below = {}, .above = {}, .topPadding = 10, .bottomPadding = 10};
// 1000 + 600 = 1600 is more than the 1500 pixel window these are used with, so both are dropped.
const tsf::CandidateOffsets kOversized{
    .below = {}, .above = {}, .topPadding = 1000, .bottomPadding = 600};

// clamp is the final origin minus the one wanted before the window was pulled into the work area:
// at the right edge 1618 - 1800 = -182.
struct OrientationCase {
  const char* name;
  RECT caret, work;
  std::int32_t width, height;
  tsf::CandidateOffsets offsets;
  bool valid, above;
  tsf::POINT origin, clamp;
};
// The gap to the caret is 5 pixels on either side: 520 + 5 = 525 below, 1000 - 5 - 200 = 795
// above. At the right 2 pixels stay free, 1920 - 300 - 2 = 1618, but a window wider than the area
// starts at its left edge. The last row needs sums wider than int32, since kMax - 20 + 5 + 200 is
// past kMax.
const OrientationCase kOrientationCases[] = {
    {"below the caret",
     {100, 500, 101, 520},
     kScreen,
     300,
     200,
     kNoOffsets,
     true,
     false,
     {100, 525},
     {0, 0}},
    {"content offsets",
     {100, 500, 101, 520},
     kScreen,
     300,
     200,
     kShifted,
     true,
     false,
     {103, 521},
     {0, 0}},
    {"screen bottom flips above",
     {100, 1000, 101, 1020},
     kScreen,
     300,
     200,
     kNoOffsets,
     true,
     true,
     {100, 795},
     {0, 0}},
    {"right edge keeps 2 pixels",
     {1800, 500, 1801, 520},
     kScreen,
     300,
     200,
     kNoOffsets,
     true,
     false,
     {1618, 525},
     {-182, 0}},
    {"wider than the work area",
     {100, 500, 101, 520},
     kScreen,
     2000,
     100,
     kNoOffsets,
     true,
     false,
     {0, 525},
     {-100, 0}},
    {"taller than the work area",
     {100, 500, 101, 520},
     kScreen,
     300,
     1500,
     kNoOffsets,
     true,
     false,
     {100, 0},
     {0, -525}},
    {"taller, with paddings",
     {100, 500, 101, 520},
     kScreen,
     300,
     1500,
     kPadded,
     true,
     false,
     {100, -10},
     {0, -535}},
    {"paddings as tall as the window count as 0",
     {100, 500, 101, 520},
     kScreen,
     300,
     1500,
     kOversized,
     true,
     false,
     {100, 0},
     {0, -525}},
    {"work area off to the right",
     {100, 500, 101, 520},
     {2000, 0, 3000, 1080},
     300,
     200,
     kNoOffsets,
     true,
     false,
     {2000, 525},
     {1900, 0}},
    {"empty work area",
     {100, 500, 101, 520},
     {0, 0, 0, 1080},
     300,
     200,
     kNoOffsets,
     false,
     false,
     {},
     {}},
    {"caret without height",
     {100, 500, 101, 500},
     kScreen,
     300,
     200,
     kNoOffsets,
     false,
     false,
     {},
     {}},
    {"window without width",
     {100, 500, 101, 520},
     kScreen,
     0,
     200,
     kNoOffsets,
     false,
     false,
     {},
     {}},
    {"near the int32 limits",
     {kMax - 10, kMax - 40, kMax, kMax - 20},
     {kMin, kMin, kMax, kMax},
     300,
     200,
     kNoOffsets,
     true,
     true,
     {kMax - 302, kMax - 245},
     {-292, 0}},
};

TEST(CandidateOrientation, PlacesBelowFlipsAboveAndClampsToTheWorkArea) {
  for (const OrientationCase& c : kOrientationCases) {
    // A new orientation for each row, because a flip above is remembered and would affect the next
    // row.
    tsf::CandidateOrientation orientation;
    tsf::CandidatePlacement placed =
        orientation.place(c.caret, hostWithWork(c.work), c.width, c.height, c.offsets);
    EXPECT_EQ(placed.valid, c.valid) << c.name;
    EXPECT_EQ(orientation.valid_, c.valid) << c.name;
    // An invalid placement has no meaningful origin, so only the flags are compared.
    if (!c.valid)
      continue;
    EXPECT_EQ(orientation.above_, c.above) << c.name;
    EXPECT_EQ(placed.origin, c.origin) << c.name;
    EXPECT_EQ(orientation.clamp_, c.clamp) << c.name;
  }
}

TEST(CandidateOrientation, StaysAboveWithinTheToleranceOfAScale2Screen) {
  // dpi 192: tolerance (3·192 + 48) / 96 = 6, limited by a quarter of the caret height (40 / 4).
  tsf::CandidatePlacementEnvironment host = hostWithWork({0, 0, 3840, 2160}, 192);
  tsf::CandidatePlacementEnvironment moved = host;
  moved.ownerBounds = {10, 10, 500, 500};
  struct Step {
    std::int32_t caretBottom;
    const tsf::CandidatePlacementEnvironment* environment;
    bool above;
    std::int32_t referenceY;
  } steps[] = {
      {1946, &host, true, 1946},    // the window no longer fits below
      {1940, &host, true, 1946},    // up by 6: within the tolerance, and above still fits
      {1939, &host, false, 1939},   // up by 7: back below
      {1946, &host, true, 1946},    // down again: above
      {1960, &host, true, 1960},    // further down: the reference follows, above stays
      {1940, &moved, false, 1940},  // the client window moved: a new host decides afresh
  };
  // The steps share one orientation, since each result depends on the one before. With a window
  // 210 high, 1946 + 5 + 210 = 2161 is one pixel past the work area and flips above. At 1940 it
  // would fit below again, but 1946 - 1940 = 6 is within the tolerance, so it does not jump back.
  // referenceY_ stays at 1946 meanwhile, so small upward moves add up instead of each being
  // forgiven.
  tsf::CandidateOrientation orientation;
  for (const Step& s : steps) {
    RECT caret{200, s.caretBottom - 40, 201, s.caretBottom};
    ASSERT_TRUE(orientation.place(caret, *s.environment, 600, 210, {}).valid);
    EXPECT_EQ(orientation.above_, s.above) << s.caretBottom;
    EXPECT_EQ(orientation.referenceY_, s.referenceY) << s.caretBottom;
  }
}

// The tolerance is 3 pixels at 96 dpi, scaled and rounded: at 144, (3 · 144 + 48) / 96 = 5. For
// dpi 1 the integer division gives 0, so the result is held at 1 or more. A dpi of 0 counts as 96.
TEST(CandidateOrientation, ToleranceFollowsTheDpi) {
  struct Case {
    std::uint32_t dpi;
    std::int64_t tolerance;
  } cases[] = {{0, 3}, {1, 1}, {47, 1}, {48, 2}, {96, 3}, {144, 5}, {192, 6}};
  for (const Case& c : cases)
    EXPECT_EQ(tsf::caretTolerance(c.dpi), c.tolerance) << c.dpi;
}

const tsf::CandidatePlacementEnvironment kHostA = hostWithWork({0, 0, 1920, 1080});

tsf::CandidatePlacementEnvironment ownedHost() {
  tsf::CandidatePlacementEnvironment host = kHostA;
  host.ownerBounds = {100, 100, 900, 700};
  return host;
}
// Must stay below kHostA: ownedHost() copies it, and these objects are initialised in the order
// they are defined.
const tsf::CandidatePlacementEnvironment kHostB = ownedHost();

struct AnchorStep {
  const char* name;
  RECT caret;
  const tsf::CandidatePlacementEnvironment* host;
  std::u16string input;
  RECT anchor;
  bool armed, locked;
};
// The rows run in order on one anchor. It arms once the input differs from that of the first
// caret, and stays armed when the input returns to u"a". The wrap row moves left and down at once,
// from 130, 100 to 10, 120; from then on update() returns the last rectangle before the wrap,
// until the host changes.
const AnchorStep kAnchorSteps[] = {
    {"first caret", {100, 100, 101, 120}, &kHostA, u"a", {100, 100, 101, 120}, false, false},
    {"same input follows unarmed",
     {110, 100, 111, 120},
     &kHostA,
     u"a",
     {110, 100, 111, 120},
     false,
     false},
    {"typing arms and follows",
     {120, 100, 121, 120},
     &kHostA,
     u"ab",
     {120, 100, 121, 120},
     true,
     false},
    {"left on the same line is no wrap",
     {40, 100, 41, 120},
     &kHostA,
     u"a",
     {40, 100, 41, 120},
     true,
     false},
    {"back to the right", {130, 100, 131, 120}, &kHostA, u"abc", {130, 100, 131, 120}, true, false},
    {"wrap to the next line locks",
     {10, 120, 11, 140},
     &kHostA,
     u"abcd",
     {130, 100, 131, 120},
     true,
     true},
    {"locked stays put", {20, 120, 21, 140}, &kHostA, u"abcde", {130, 100, 131, 120}, true, true},
    {"unusable caret changes nothing",
     {5, 5, 6, 5},
     &kHostA,
     u"x",
     {130, 100, 131, 120},
     true,
     true},
    {"a new host starts afresh",
     {300, 300, 301, 320},
     &kHostB,
     u"q",
     {300, 300, 301, 320},
     false,
     false},
};

TEST(CandidateCaretAnchor, FollowsTheCaretUntilItWraps) {
  tsf::CandidateCaretAnchor anchor;
  for (const AnchorStep& s : kAnchorSteps) {
    EXPECT_EQ(anchor.update(s.caret, *s.host, s.input), s.anchor) << s.name;
    EXPECT_EQ(anchor.armed_, s.armed) << s.name;
    EXPECT_EQ(anchor.locked_, s.locked) << s.name;
  }
  EXPECT_EQ(anchor.previous_, (RECT{300, 300, 301, 320}));

  anchor.reset();
  EXPECT_FALSE(anchor.valid_);
  EXPECT_TRUE(anchor.initialInput_.empty());
  // Without an anchor an unusable caret comes back as it is.
  EXPECT_EQ(anchor.update({7, 9, 8, 9}, kHostA, u""), (RECT{7, 9, 8, 9}));
  // Handing the unusable caret back must not store it as an anchor.
  EXPECT_FALSE(anchor.valid_);
}

TEST(CandidateGeometry, PlacesInPointsOnAScale2Screen) {
  // A 1920 × 1080 point screen whose visible frame leaves 30 points at the top.
  TLCandidateGeometry geometry{2, candidateEnvironment(7, 2, {0, 30, 1920, 1050}, 0, {})};
  EXPECT_EQ(geometry.environment.dpi, 192u);
  EXPECT_EQ(geometry.environment.work, (RECT{0, 60, 3840, 2160}));
  struct Case {
    PointRect anchor;
    PointSize size;
    PointLocation origin;
  } cases[] = {
      {{100, 560, 0, 20}, {300, 100}, {100, 582.5}},    // below: 5 pixels under the caret
      {{100, 1030, 0, 20}, {300, 100}, {100, 927.5}},   // at the bottom: above the caret
      {{1800, 560, 0, 20}, {300, 100}, {1619, 582.5}},  // pulled in from the right edge
      {{100, 60, 0, 20}, {300, 100}, {100, 82.5}},
  };
  // Gap and edge margin are device pixels, so they halve in points. In the first row the caret
  // bottom is 580 · 2 = 1160, and 1165 / 2 = 582.5. At the bottom 2060 - 5 - 200 = 1855 gives
  // 927.5; at the right 3840 - 600 - 2 = 3238 gives 1619.
  for (const Case& c : cases) {
    tsf::CandidateOrientation orientation;
    TLCandidatePlacement placed = geometry.place(orientation, c.anchor, c.size, {});
    ASSERT_TRUE(placed.valid) << c.anchor.y;
    EXPECT_EQ(placed.origin, c.origin) << c.anchor.y;
  }
  tsf::CandidateOrientation orientation;
  EXPECT_FALSE(geometry.place(orientation, {100, 560, 0, 0}, {300, 100}, {}).valid);
  EXPECT_FALSE(orientation.valid_);

  // The anchor converts through the same geometry and back.
  TLCandidateCaretAnchor anchor;
  // 10.25 points is pixel 20.5, which rounds to 21 and comes back as 10.5: the anchor snaps to
  // whole device pixels.
  EXPECT_EQ(anchor.update({10.25, 560, 0, 20}, u"a", geometry), (PointRect{10.5, 560, 0, 20}));
}

TEST(CandidateGeometry, EnvironmentNamesItsHost) {
  tsf::CandidatePlacementEnvironment a =
      candidateEnvironment(3, 1.5, {0, 0, 100, 100}, 0, {5, 5, 10, 10});
  EXPECT_EQ(a.dpi, 144u);
  EXPECT_EQ(a.ownerBounds, RECT{});  // no window, no bounds
  tsf::CandidatePlacementEnvironment b =
      candidateEnvironment(3, 1.5, {0, 0, 100, 100}, 9, {5, -15, 10, 10});
  EXPECT_EQ(b.ownerBounds, (RECT{8, -23, 23, -8}));
  EXPECT_FALSE(a.sameHost(b));
  // Hosts compare by value, so an environment rebuilt from the same inputs does not look like a
  // new host.
  EXPECT_TRUE(b.sameHost(candidateEnvironment(3, 1.5, {0, 0, 100, 100}, 9, {5, -15, 10, 10})));
  EXPECT_EQ(tsf::CandidatePlacementEnvironment{}.dpi, 96u);
}

TEST(CandidateScreen, PicksTheLargestOverlapElseTheNearest) {
  const std::vector<PointRect> screens{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  struct Case {
    PointRect caret;
    std::optional<std::size_t> expected;
  } cases[] = {
      {{100, 100, 0, 20}, 0},    {{2000, 100, 0, 20}, 1},
      {{1919.5, 100, 0, 20}, 0},  // equal overlap: the earlier screen
      {{1919.8, 100, 0, 20}, 1},  // a zero width counts as 1
      {{5000, 100, 0, 20}, 1},   {{100, -500, 0, 20}, 0},
  };
  // At 1919.5 the widened caret has half a point on each screen and the first wins; at 1919.8 the
  // second has 0.8 against 0.2. Carets at x 5000 and y -500 touch no screen and go to the nearest.
  for (const Case& c : cases)
    EXPECT_EQ(chooseCandidateScreen(c.caret, screens), c.expected) << c.caret.x;
  EXPECT_EQ(chooseCandidateScreen({100, 100, 0, 20}, {}), std::nullopt);
}

// A caret on the second screen is read at that screen's scale; one off every screen at the
// first screen's.
TEST(CandidateScreen, ReadsTheCaretAtTheScaleOfItsScreen) {
  // The second screen begins at 1000 points, which at its scale of 2 is pixel 2000. The caret at
  // pixel 2100 therefore lies on it and reads 2100 / 2 = 1050, with its size halved too.
  const std::vector<CandidateScreen> screens{{1, {0, 0, 1000, 800}, {0, 30, 1000, 770}, 1},
                                             {2, {1000, 0, 960, 540}, {1000, 0, 960, 540}, 2}};
  struct Case {
    std::optional<platform::ScreenRect> caret;
    std::optional<PointRect> expected;
  } cases[] = {
      {platform::ScreenRect{100, 200, 2, 40}, PointRect{100, 200, 2, 40}},
      {platform::ScreenRect{2100, 400, 2, 40}, PointRect{1050, 200, 1, 20}},
      {platform::ScreenRect{-50, 10, 2, 20}, PointRect{-50, 10, 2, 20}},
      {std::nullopt, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(caretInPoints(c.caret, screens), c.expected) << (c.caret ? c.caret->x : 0);
  EXPECT_EQ(caretInPoints(platform::ScreenRect{100, 200, 2, 40}, {}), std::nullopt);
}

// The limit is the given height less 8, but at least 1, so 5 gives 1 and not -3. A restored offset
// is held between 0 and content minus clip, 900 - 792 = 108; content shorter than the clip gives
// 0.
TEST(CandidateViewport, LimitsTheHeightAndTheRestoredOffset) {
  EXPECT_EQ(candidateViewportLimit(800), 792);
  EXPECT_EQ(candidateViewportLimit(5), 1);
  struct Case {
    double offset, content, clip, expected;
  } cases[] = {{50, 900, 792, 50}, {500, 900, 792, 108}, {-5, 900, 792, 0}, {50, 500, 792, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(restoredScrollOffset(c.offset, c.content, c.clip), c.expected) << c.offset;
}

}  // namespace
}  // namespace tolvane
