/*
 * Checks the geometry of the skin sample with plain rectangles, without opening a window.
 * TLChooseSampleRegion picks a side of the menu and a scale, TLSampleFrame turns that region into
 * a frame on whole pixels, and TLSampleScreen finds the screen to work on. Y grows downwards, so a
 * menu at y 400 has its room above.
 */
#include "frontend/menus/sample_placement.h"

#include <gtest/gtest.h>

namespace tolvane::frontend {
namespace {

const SampleRect kScreen{0, 0, 1000, 800};

// A gap of 12 stays free beside the menu. In the first row the menu ends at x 300, so the right
// side runs from 312 to 1000 and its 688 hold a width of 300 at scale 1.
TEST(SamplePlacement, PrefersRightThenLeftThenAboveThenBelow) {
  struct Case {
    const char* what;
    SampleRect menu;
    double w, h;
    SampleSide side;
    double scale;
  } cases[] = {
      {"room on the right", {100, 200, 200, 300}, 300, 100, SampleSide::kRight, 1},
      {"menu at the right edge", {700, 200, 280, 300}, 300, 100, SampleSide::kLeft, 1},
      {"too wide for either side, room above",
       {300, 400, 400, 300},
       900,
       100,
       SampleSide::kAbove,
       1},
      {"room only below", {300, 20, 400, 380}, 900, 100, SampleSide::kBelow, 1},
      // Right 288 wide, left 188: the right gives the larger scale.
      {"shrinks where the scale is largest", {200, 0, 500, 800}, 576, 100, SampleSide::kRight, 0.5},
      // Both sides 288 wide: the earlier side wins the tie.
      {"ties go to the earlier side", {300, 0, 400, 800}, 576, 100, SampleSide::kRight, 0.5},
  };
  for (const Case& c : cases) {
    const auto region = TLChooseSampleRegion(c.menu, kScreen, c.w, c.h);
    ASSERT_TRUE(region) << c.what;
    EXPECT_EQ(region->side, c.side) << c.what;
    EXPECT_DOUBLE_EQ(region->scale, c.scale) << c.what;
  }
  EXPECT_FALSE(TLChooseSampleRegion(kScreen, kScreen, 100, 100)) << "no room anywhere";
}

TEST(SamplePlacement, FrameIsTopAlignedBesideTheMenuAndPixelAligned) {
  const SampleRect menu{100, 200, 200, 300};
  const auto right = TLChooseSampleRegion(menu, kScreen, 300.3, 100.7);
  ASSERT_TRUE(right);
  // Sizes are rounded down to device pixels: at backing scale 2 the width 300.3 is 600.6 pixels,
  // cut to 600 or 300 points, and 100.7 becomes 201 pixels or 100.5 points.
  EXPECT_EQ(TLSampleFrame(*right, menu, 300.3, 100.7, 2), (SampleRect{312, 200, 300, 100.5}));

  const SampleRect edge{700, 200, 280, 300};
  const auto left = TLChooseSampleRegion(edge, kScreen, 300, 100);
  ASSERT_TRUE(left);
  EXPECT_EQ(TLSampleFrame(*left, edge, 300, 100, 1), (SampleRect{388, 200, 300, 100}));

  const SampleRect high{300, 10, 400, 90};
  const auto below = TLChooseSampleRegion(high, kScreen, 900, 100);
  ASSERT_TRUE(below);
  EXPECT_EQ(below->side, SampleSide::kBelow);
  // Y is 10 + 90 + 12. Starting at the menu's x of 300 the frame would end at 1200, so it is moved
  // left to 1000 - 900 = 100.
  EXPECT_EQ(TLSampleFrame(*below, high, 900, 100, 1), (SampleRect{100, 112, 900, 100}));

  // A width of 0.4 is less than one pixel and rounds down to nothing, so there is no frame.
  SampleRegion thin{SampleSide::kRight, {0, 0, 0.4, 100}, 1};
  EXPECT_FALSE(TLSampleFrame(thin, menu, 10, 10, 1));
}

TEST(SamplePlacement, ScreenIsTheFirstThatMeetsTheMenu) {
  const std::vector<SampleScreen> screens = {{{0, 0, 1000, 800}, 1}, {{1000, 0, 1000, 800}, 2}};
  EXPECT_EQ(TLSampleScreen(screens, {1100, 10, 50, 50})->backingScale, 2);
  // This menu spans x 990 to 1040 and touches both screens; the one listed first wins, however
  // small its share.
  EXPECT_EQ(TLSampleScreen(screens, {990, 10, 50, 50})->backingScale, 1);
  EXPECT_FALSE(TLSampleScreen(screens, {3000, 10, 50, 50}));
  EXPECT_EQ(UnionRect({}, {1, 2, 3, 4}), (SampleRect{1, 2, 3, 4}));
  EXPECT_EQ(UnionRect({0, 0, 1, 1}, {2, 3, 1, 1}), (SampleRect{0, 0, 3, 4}));
}

}  // namespace
}  // namespace tolvane::frontend
