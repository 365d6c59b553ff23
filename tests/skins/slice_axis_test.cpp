/*
 * Checks how one axis of an image is cut into slices, each pairing a source range with a target
 * range. The two ends keep their size where they fit, and the middle is stretched or tiled to fill
 * the rest.
 */
#include "skins/definition/slice_axis.h"

#include <gtest/gtest.h>

#include <limits>

namespace tolvane::skin {

// GoogleTest finds this by argument-dependent lookup, so it has to stay outside the unnamed
// namespace.
void PrintTo(const AxisSlice& s, std::ostream* out) {
  *out << "{" << s.sourceStart << ", " << s.sourceLength << ", " << s.targetStart << ", "
       << s.targetLength << "}";
}

namespace {

TEST(SliceAxisTest, DividesFixedEndsAndMiddle) {
  // A Stretch holds the tiling flag and the two end lengths. Ends of 30 and 30 do not fit a target
  // of 50, so each shrinks to 25 and the middle vanishes. Tiling a 6 pixel middle over 8 gives one
  // whole tile and one cut to 2; over 496 it would take more than 82 tiles, so the middle is
  // stretched once instead.
  const struct {
    std::uint32_t length;
    float target;
    Stretch stretch;
    std::vector<AxisSlice> slices;
  } cases[] = {
      {0, 10, {}, {}},
      {10, 0, {}, {}},
      {10, -1, {}, {}},
      {10, std::numeric_limits<float>::infinity(), {}, {}},
      {10, std::numeric_limits<float>::quiet_NaN(), {}, {}},
      {10, 25, {}, {{0, 10, 0, 25}}},
      {100, 50, {false, 30, 30}, {{0, 30, 0, 25}, {70, 30, 25, 25}}},
      {100, 200, {false, 30, 20}, {{0, 30, 0, 30}, {30, 50, 30, 150}, {80, 20, 180, 20}}},
      // Ends longer than the image are scaled to leave one middle pixel.
      {11, 11, {false, 10, 10}, {{0, 5, 0, 5}, {5, 1, 5, 1}, {6, 5, 6, 5}}},
      {10, 12, {true, 2, 2}, {{0, 2, 0, 2}, {2, 6, 2, 6}, {2, 2, 8, 2}, {8, 2, 10, 2}}},
      {10, 500, {true, 2, 2}, {{0, 2, 0, 2}, {2, 6, 2, 496}, {8, 2, 498, 2}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sliceAxis(c.length, c.target, c.stretch), c.slices) << c.length << "->" << c.target;
  }
}

TEST(SliceAxisTest, TilesTheMiddleUpToTheRatioLimit) {
  const std::vector<AxisSlice> slices = sliceAxis(10, 300, {true, 2, 2});
  ASSERT_EQ(slices.size(), 52u);  // head, 50 tiles, tail
  // The middle is 300 - 4 = 296 long: 49 whole tiles of 6 cover 294, from 2 up to 296, and a tile
  // cut to 2 fills the rest.
  for (std::size_t k = 1; k <= 49; ++k) {
    EXPECT_EQ(slices[k], (AxisSlice{2, 6, 2 + 6.0f * (k - 1), 6}));
  }
  EXPECT_EQ(slices[50], (AxisSlice{2, 2, 296, 2}));
  EXPECT_EQ(slices[51], (AxisSlice{8, 2, 298, 2}));
}

}  // namespace
}  // namespace tolvane::skin
