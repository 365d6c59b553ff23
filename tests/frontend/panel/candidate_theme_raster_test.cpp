/*
 * Checks renderCandidateTheme and CandidatePanelShape against exact values. Table-driven cases
 * paint small surfaces and compare chosen pixels, so the expected numbers pin down the sampling,
 * the rounding and the order in which the layers go down. The shape tests look beneath the
 * painting, at the sample counts of single pixels and at the wellInside answer that must agree
 * with them. The last test passes surfaces that have to be refused with std::invalid_argument.
 */
#include "frontend/panel/candidate_theme_raster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "catalog/settings/builtin_theme_names.h"

namespace tolvane::frontend {
namespace {

CandidateTheme Theme(ThemeColour foreground, ThemeColour background, ThemeColour border,
                     ThemeColour selection, double borderWidth, double radius) {
  // One radius fills the last four fields, so a theme built here has the same value in each.
  return {foreground, background, border, selection, borderWidth, radius, radius, radius, radius};
}

struct Expected {
  int x;
  int y;
  // Premultiplied, alpha in the top byte: 0xFF204060 with one sample of four inside becomes
  // 0x40081018, since 255 / 4 rounds to 0x40 and 0x20 / 4 is 0x08.
  std::uint32_t pixel;
};

struct RasterCase {
  const char* name;
  int width;
  int height;
  double scale;
  CandidateTheme theme;
  // Left, top, right, bottom, with the right and bottom edges excluded: {1, 0, 3, 2} covers x 1 to
  // 2 and y 0 to 1.
  std::vector<PixelRect> selections;
  std::vector<std::uint32_t> mask;  // empty: no text
  std::vector<Expected> pixels;
};

std::string Hex(std::uint32_t pixel) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", pixel);
  return text;
}

// An 8 x 8 text mask of coverage 0x80 with full coverage at (0, 2).
std::vector<std::uint32_t> layeredText() {
  std::vector<std::uint32_t> mask(64, 0x00000080);
  // This pixel also lies on the rounded corner, so it shows text and cut together: opaque black,
  // of which three samples of four remain, gives 0xBF000000.
  mask[2 * 8 + 0] = 0x00FFFFFF;
  return mask;
}

// Theme colours are not premultiplied. Traced for (3, 3) of the layer case: the highlight's alpha
// 0x48 is 72, so red 0x20 becomes 72 + 32 × 183 / 255 = 95; black text at coverage 0x80 leaves 95
// × 127 / 255 = 47, the 0x2F expected. At (7, 2) the corner keeps 191 / 255 of that, 35 or 0x23.
const RasterCase kRasterCases[] = {
    // Radius 2 points at scale 2: a 4-pixel quarter circle; (0, 2) holds three samples of four.
    {"corner coverage",
     8,
     8,
     2,
     Theme(0, 0xFF204060, 0, 0, 0, 2),
     {},
     {},
     {{0, 0, 0x00000000},
      {1, 0, 0x40081018},
      {0, 2, 0xBF183048},
      {2, 0, 0xBF183048},
      {7, 5, 0xBF183048},
      {5, 7, 0xBF183048},
      {7, 7, 0x00000000},
      {1, 1, 0xFF204060},
      {3, 0, 0xFF204060}}},
    // A radius larger than the surface is held to half its smaller side.
    {"radius limit", 8, 4, 1, Theme(0, 0xFF204060, 0, 0, 0, 100), {}, {}, {{0, 0, 0x40081018}}},
    // Half-transparent outline over a half-transparent panel: four samples of outline.
    {"outline over panel",
     4,
     4,
     1,
     Theme(0, 0x80FFFFFF, 0x80FF0000, 0, 1, 0),
     {},
     {},
     {{0, 0, 0xC0C04040}, {3, 2, 0xC0C04040}, {1, 1, 0x80808080}, {2, 2, 0x80808080}}},
    // A half-pixel outline: edge pixels hold two samples of it, corner pixels three.
    {"partial outline",
     4,
     4,
     2,
     Theme(0, 0xFFFFFFFF, 0xFF0000FF, 0, 0.25, 0),
     {},
     {},
     {{0, 0, 0xFF4040FF}, {1, 0, 0xFF7F7FFF}, {0, 1, 0xFF7F7FFF}, {1, 1, 0xFFFFFFFF}}},
    // Overlapping highlights composite twice; an inverted rectangle holds nothing.
    {"selections",
     4,
     3,
     1,
     Theme(0, 0xFFFFFFFF, 0, 0x48000000, 0, 0),
     {{1, 0, 3, 2}, {2, 1, 4, 3}, {3, 0, 1, 2}},
     {},
     {{0, 0, 0xFFFFFFFF},
      {1, 0, 0xFFB7B7B7},
      {3, 0, 0xFFFFFFFF},
      {2, 1, 0xFF838383},
      {3, 2, 0xFFB7B7B7},
      {1, 2, 0xFFFFFFFF}}},
    // Coverage is the largest colour byte of the mask; its alpha byte means nothing.
    {"text mask",
     3,
     1,
     1,
     Theme(0x80102030, 0xFFFFFFFF, 0, 0, 0, 0),
     {},
     {0x00408020, 0xFF000000, 0x000000FF},
     {{0, 0, 0xFFC3C7CB}, {1, 0, 0xFFFFFFFF}, {2, 0, 0xFF878F97}}},
    // Text goes over the highlight, and the corner cut comes last.
    {"order of layers",
     8,
     8,
     2,
     Theme(0xFF000000, 0xFF204060, 0, 0x48FFFFFF, 0, 2),
     {{0, 0, 8, 8}},
     layeredText(),
     {{0, 2, 0xBF000000}, {7, 2, 0xBF232C35}, {3, 3, 0xFF2F3B46}, {0, 0, 0x00000000}}},
    // (value + 127) / 255: 1 × 128 rounds up to 1, 1 × 127 down to 0.
    {"rounding up", 1, 1, 1, Theme(0, 0x80010101, 0, 0, 0, 0), {}, {}, {{0, 0, 0x80010101}}},
    {"rounding down", 1, 1, 1, Theme(0, 0x7F010101, 0, 0, 0, 0), {}, {}, {{0, 0, 0x7F000000}}},
};

TEST(CandidateThemeRaster, PaintsExactPremultipliedPixels) {
  for (const RasterCase& c : kRasterCases) {
    // The mask must hold exactly width × height values, so a case without text gets zeros, which
    // paint nothing.
    const std::vector<std::uint32_t> mask =
        c.mask.empty() ? std::vector<std::uint32_t>(c.width * c.height) : c.mask;
    const auto pixels =
        renderCandidateTheme(c.width, c.height, c.scale, c.theme, c.selections, mask);
    // Ends the test on a mismatch, because the indexing below could read past a shorter result.
    ASSERT_EQ(pixels.size(), mask.size()) << c.name;
    for (const Expected& e : c.pixels) {
      // Rows lie one after another, hence y * width + x. Comparing text makes a failure print
      // hexadecimal channels instead of a decimal number.
      EXPECT_EQ(Hex(pixels[e.y * c.width + e.x]), Hex(e.pixel))
          << c.name << " at " << e.x << "," << e.y;
    }
  }
}

TEST(CandidatePanelShape, InnerCornersShrinkByTheOutline) {
  // Outer radius 4 about (4, 4); the inner radius is 3 about the same centre.
  const CandidatePanelShape shape(10, 10, 1, Theme(0, 0, 0, 0, 1, 4));
  // The pair counts samples out of the pixel's four: first those inside the outer edge, then those
  // of them on the outline. At (1, 2) all four lie within radius 4 but only two within 3, which
  // leaves two on the outline.
  EXPECT_EQ(shape.sample(0, 0), (PanelCoverage{0, 0}));
  EXPECT_EQ(shape.sample(1, 1), (PanelCoverage{4, 4}));
  EXPECT_EQ(shape.sample(1, 2), (PanelCoverage{4, 2}));
  EXPECT_EQ(shape.sample(2, 2), (PanelCoverage{4, 0}));
  EXPECT_EQ(shape.sample(0, 5), (PanelCoverage{4, 4}));
  // An outline wider than the panel leaves no inner shape.
  const CandidatePanelShape solid(4, 4, 1, Theme(0, 0, 0, 0, 3, 0));
  // Taking 3 from both sides of a width of 4 leaves less than nothing, so the whole pixel counts
  // as outline.
  EXPECT_EQ(solid.sample(1, 2), (PanelCoverage{4, 4}));
  EXPECT_FALSE(solid.wellInside(1, 2));
}

// Only one direction is demanded: a pixel reported well inside must sample as {4, 0}, while a full
// pixel that is not reported passes unnoticed.
TEST(CandidatePanelShape, WellInsidePixelsSampleAsFullyInside) {
  for (const std::string& name : catalog::TLBuiltinCandidateThemeNames()) {
    for (double scale : {0.5, 1.0, 1.5, 2.0, 3.0}) {
      for (const auto& [width, height] : {std::pair{40, 24}, std::pair{9, 30}, std::pair{5, 5}}) {
        const CandidatePanelShape shape(width, height, scale, candidateTheme(name));
        int shortcuts = 0;
        for (int y = 0; y < height; ++y) {
          for (int x = 0; x < width; ++x) {
            if (!shape.wellInside(x, y))
              continue;
            ++shortcuts;
            EXPECT_EQ(shape.sample(x, y), (PanelCoverage{4, 0}))
                << name << " scale " << scale << " " << width << "x" << height << " at " << x << ","
                << y;
          }
        }
        // Without this, a wellInside that never said yes would pass the loop unchecked. The
        // smaller surfaces are exempt, as outline and corners may leave them no such pixel.
        if (width == 40) {
          EXPECT_GT(shortcuts, 0) << name << " scale " << scale;
        }
        EXPECT_FALSE(shape.wellInside(0, 0)) << name;
      }
    }
  }
}

TEST(CandidateThemeRaster, RefusesInvalidSurfaces) {
  struct Invalid {
    const char* name;
    std::int32_t width;
    std::int32_t height;
    double scale;
    std::size_t maskSize;
  };
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  // Several mask sizes are picked so that comparing lengths alone would not catch the bad side: −2
  // × −4 is 8, and 65536 × 65536 is 2^32, which 32 bits hold as 0, the size of the empty mask.
  const std::vector<Invalid> cases = {
      {"zero width", 0, 4, 1, 0},
      {"zero height", 4, 0, 1, 0},
      {"negative width", -2, 4, 1, 8},
      {"negative sides", -2, -4, 1, 8},
      {"zero scale", 2, 2, 0, 4},
      {"negative scale", 2, 2, -1, 4},
      {"scale not a number", 2, 2, kNaN, 4},
      {"infinite scale", 2, 2, kInfinity, 4},
      {"mask too short", 2, 2, 1, 3},
      {"mask too long", 2, 2, 1, 5},
      {"sides whose product wraps in 32 bits", 65536, 65536, 1, 0},
  };
  for (const Invalid& c : cases) {
    const std::vector<std::uint32_t> mask(c.maskSize);
    try {
      renderCandidateTheme(c.width, c.height, c.scale, candidateTheme(""), {}, mask);
      // Reached only when nothing was thrown; it records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), "Invalid candidate surface") << c.name;
    }
  }
  // A tiny positive scale must still paint, so the refusal of zero cannot be widened to small
  // values.
  EXPECT_EQ(renderCandidateTheme(1, 1, 1e-9, candidateTheme(""), {}, {0}).size(), 1u);
}

}  // namespace
}  // namespace tolvane::frontend
