/*
 * Checks how a skin's transparent edges become window offsets and paddings. A test builds an
 * occupancy mask and a layout, passes both to analyzeSkinOffsets with a design font size, and
 * compares the offsets for a window below and above with the paddings. CandidateMask::Count is
 * checked separately against a plain sum, and CandidateSkinOffsets::scaled against results for
 * other font sizes and resolutions.
 */
#include "skins/prepare/candidate_skin_offsets.h"

#include <gtest/gtest.h>

#include <limits>

namespace tolvane::tsf {
namespace {

// W x H occupancy: opaque except the first `clearRows` rows and the first `clearColumns` columns.
CandidateMask insetMask(std::uint32_t w, std::uint32_t h, std::uint32_t clearRows,
                        std::uint32_t clearColumns) {
  std::vector<std::uint8_t> occupied(std::size_t{w} * h, 1);
  // A pixel is cleared when either condition holds, so the clear area is L-shaped: a 40 x 40 mask
  // with 5 rows and 6 columns cleared keeps 35 x 34 opaque pixels.
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      if (y < clearRows || x < clearColumns)
        occupied[y * w + x] = 0;
  return CandidateMask::FromOccupancy(w, h, occupied);
}

// Only the leading fixed parts can be set; the trailing ones stay 0. Code and candidate margins
// are equal, so a result does not depend on which of them is read.
skin::Layout layoutWith(std::uint32_t head, std::uint32_t verticalHead, int codeTop, int left) {
  skin::Layout layout;
  layout.background = u"bg.png";
  layout.horizontal = {false, head, 0};
  layout.vertical = {false, verticalHead, 0};
  layout.codeMargins = {codeTop, 10, left, 10};
  layout.candidateMargins = {codeTop, 10, left, 10};
  return layout;
}

// Tries all 150 rectangles with ordered corners on the 4 x 3 grid, empty ones included. The right
// and bottom edges are exclusive, so x1 = 4 and y1 = 3 are valid.
TEST(CandidateMaskTest, CountsEveryRectangle) {
  const std::vector<std::uint8_t> occupied = {1, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};  // 4 x 3
  const CandidateMask mask = CandidateMask::FromOccupancy(4, 3, occupied);
  for (int x0 = 0; x0 <= 4; ++x0)
    for (int x1 = x0; x1 <= 4; ++x1)
      for (int y0 = 0; y0 <= 3; ++y0)
        for (int y1 = y0; y1 <= 3; ++y1) {
          int expected = 0;
          for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
              expected += occupied[y * 4 + x];
          EXPECT_EQ(mask.Count(x0, y0, x1, y1), expected) << x0 << x1 << y0 << y1;
        }
  EXPECT_EQ(mask.Count(-5, -5, 99, 99), 7) << "clamped to the mask";
}

struct CornerCase {
  const char* name;
  CandidateMask mask;
  skin::Layout layout;
  double fontSize;
  POINT below;
  POINT above;
  std::int32_t topPadding;
};
// Compare neighbouring rows to see what each input limits. With no clear columns the choice of 10
// columns by 2 rows remains, giving {-10, -2}; six clear columns open the better {-3, -10}. A
// horizontal head of 3 in place of 20 takes the sideways part away, and a vertical head of 0 gives
// no offset although 5 rows are clear.
const CornerCase kCornerCases[] = {
    // Fixed top part of 20 rows: the band below it is opaque, so searches stay inside it.
    {"transparent band above a stretch",
     insetMask(40, 40, 5, 0),
     layoutWith(20, 20, 10, 10),
     17,
     {-10, -2},
     {0, 0},
     4},
    {"no vertical stretch",
     insetMask(40, 40, 5, 0),
     layoutWith(20, 0, 10, 10),
     17,
     {0, 0},
     {0, 0},
     0},
    // Best score: 3 columns in for the full 10 rows beats 10 columns for 2 rows; the clear
    // columns run through the stretched band, so the bottom corner may use them too.
    {"inset corner",
     insetMask(40, 40, 5, 6),
     layoutWith(20, 20, 10, 10),
     17,
     {-3, -10},
     {-3, 10},
     4},
    {"no horizontal room",
     insetMask(40, 40, 5, 6),
     layoutWith(3, 20, 10, 10),
     17,
     {0, -10},
     {0, 10},
     4},
    {"opaque corner", insetMask(40, 40, 0, 0), layoutWith(20, 20, 10, 10), 17, {0, 0}, {0, 0}, 0},
    {"design size zero", insetMask(40, 40, 5, 6), layoutWith(20, 20, 10, 10), 0, {0, 0}, {0, 0}, 0},
    {"nothing occupied",
     insetMask(40, 40, 40, 40),
     layoutWith(20, 20, 10, 10),
     17,
     {0, 0},
     {0, 0},
     0},
};

TEST(AnalyzeSkinOffsetsTest, FindsTheVisibleCorner) {
  for (const auto& c : kCornerCases) {
    const CandidateSkinOffsets offsets =
        analyzeSkinOffsets(c.mask, c.layout, c.fontSize, true, true);
    EXPECT_EQ(offsets.below, c.below) << c.name;
    EXPECT_EQ(offsets.above, c.above) << c.name;
    EXPECT_EQ(offsets.topPadding, c.topPadding) << c.name;
    // The design size is carried along even when it is 0, because scaled needs it later and treats
    // 0 as having no offsets.
    EXPECT_EQ(offsets.fontSize, c.fontSize) << c.name;
    EXPECT_EQ(offsets.analysis, 0u) << c.name;
  }
}

TEST(AnalyzeSkinOffsetsTest, BottomCornerMirrorsTheTop) {
  // The same inset, flipped: transparent bottom rows, with a fixed bottom part.
  std::vector<std::uint8_t> occupied(40 * 40, 1);
  for (std::uint32_t y = 0; y < 40; ++y)
    for (std::uint32_t x = 0; x < 40; ++x)
      if (y >= 35 || x < 6)
        occupied[y * 40 + x] = 0;
  skin::Layout layout = layoutWith(20, 0, 10, 10);
  // Moves the fixed part from the top to the bottom, so that the clear rows 35 to 39 lie inside
  // it.
  layout.vertical = {false, 0, 20};
  const auto offsets =
      analyzeSkinOffsets(CandidateMask::FromOccupancy(40, 40, occupied), layout, 17, true, true);
  EXPECT_EQ(offsets.above, (POINT{-3, 10}));
  EXPECT_EQ(offsets.bottomPadding, 4);
  // The top has no clear rows and no fixed part here; the clear columns alone still give its
  // corner an offset.
  EXPECT_EQ(offsets.below, (POINT{-3, -10}));
}

TEST(CandidateSkinOffsetsTest, ScalesForFontSizeAndResolution) {
  // At 17 and 96 dpi the expected numbers fit a factor of 0.8 cut toward zero: 7 gives 5.6 and so
  // 5, -3 gives -2.4 and so -2. Doubling either the font size or the dpi gives 1.6, so 7 becomes
  // 11. A dpi of 0 counts as 96, a font size of 0 on either side gives empty offsets, and results
  // beyond 32 bits stop at the type's limits.
  const CandidateSkinOffsets offsets{{-3, -10}, {-5, 20}, 17, 0, 4, 7};
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  const struct {
    double fontSize;
    std::uint32_t dpi;
    CandidateSkinOffsets source;
    ScaledSkinOffsets expected;
  } cases[] = {
      {17, 96, offsets, {{-2, -8}, {-4, 16}, 3, 5}},
      {17, 0, offsets, {{-2, -8}, {-4, 16}, 3, 5}},
      {17, 192, offsets, {{-4, -16}, {-8, 32}, 6, 11}},
      {34, 96, offsets, {{-4, -16}, {-8, 32}, 6, 11}},
      {17, 96, {{-3, -10}, {-5, 20}, 0, 0, 4, 7}, {}},
      {0, 96, offsets, {}},
      {17,
       192,
       {{}, {}, 17, 0, kMax, std::numeric_limits<std::int32_t>::min()},
       {{}, {}, kMax, std::numeric_limits<std::int32_t>::min()}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.source.scaled(c.fontSize, c.dpi), c.expected) << c.fontSize << " " << c.dpi;
}

}  // namespace
}  // namespace tolvane::tsf
