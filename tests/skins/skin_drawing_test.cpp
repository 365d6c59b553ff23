#include "skins/drawing/skin_drawing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tolvane {
namespace {

std::vector<std::uint32_t> field(std::uint32_t w, std::uint32_t h, std::uint32_t pixel) {
  return std::vector<std::uint32_t>(std::size_t{w} * h, pixel);
}

TEST(SharpenSkinRasterTest, SharpensOnlyOpaqueInteriors) {
  auto spot = field(5, 5, 0xFF404040);
  spot[12] = 0xFF808080;
  auto shaded = spot;
  shaded[0] = 0xF9404040;  // next to (1, 1) only
  auto narrow = field(2, 5, 0xFF404040);
  narrow[4] = 0xFF808080;
  const struct {
    const char* name;
    std::vector<std::uint32_t> raster;
    std::uint32_t width, height;
    std::vector<std::pair<std::size_t, std::uint32_t>> expected;  // index, pixel
  } cases[] = {
      {"bright spot", spot, 5, 5, {{12, 0xFF8E8E8E}, {7, 0xFF3E3E3E}, {6, 0xFF3F3F3F}}},
      {"alpha 249 beside", shaded, 5, 5, {{6, 0xFF404040}, {7, 0xFF3E3E3E}, {0, 0xF9404040}}},
      {"flat area", field(6, 4, 0xFF7F3A10), 6, 4, {{7, 0xFF7F3A10}, {8, 0xFF7F3A10}}},
      {"two wide", narrow, 2, 5, {{4, 0xFF808080}, {2, 0xFF404040}}},
  };
  for (const auto& c : cases) {
    auto raster = c.raster;
    tsf::sharpenSkinRaster(raster, c.width, c.height);
    for (const auto& [index, pixel] : c.expected) {
      EXPECT_EQ(raster[index], pixel) << c.name << " at " << index;
    }
    if (std::string(c.name) == "flat area" || std::string(c.name) == "two wide") {
      EXPECT_EQ(raster, c.raster) << c.name;
    }
  }
}

TEST(BackgroundSlicesTest, SnapsSharedEdgesToDevicePixels) {
  const skin::Stretch stretch{false, 10, 10};
  const auto exact = skin::backgroundSlices(30, 53.3, 40, 1, stretch, 0, 0);
  ASSERT_EQ(exact.size(), 3u);
  EXPECT_DOUBLE_EQ(exact.front().destinationStart, 0);
  EXPECT_DOUBLE_EQ(exact.back().destinationEnd, 53.3);
  const auto snapped = skin::backgroundSlices(30, 53.3, 40, 1, stretch, 2, 0.3);
  ASSERT_EQ(snapped.size(), 3u);
  for (std::size_t i = 0; i < snapped.size(); ++i) {
    for (const double edge : {snapped[i].destinationStart, snapped[i].destinationEnd}) {
      const double device = edge * 2 + 0.3;
      EXPECT_NEAR(device, std::round(device), 1e-9) << i;
    }
    if (i > 0) {
      EXPECT_EQ(snapped[i].destinationStart, snapped[i - 1].destinationEnd);
    }
  }
  EXPECT_DOUBLE_EQ(snapped.back().destinationEnd, (std::floor(53.3 * 2 + 0.3 + 0.5) - 0.3) / 2);
  // A middle a tenth of a point wide snaps to nothing and is left out.
  const auto thin = skin::backgroundSlices(30, 20.1, 20.1, 1, stretch, 1, 0);
  ASSERT_EQ(thin.size(), 2u);
  EXPECT_EQ(thin[0].destinationEnd, thin[1].destinationStart);
  EXPECT_DOUBLE_EQ(thin[1].sourceStart, 20);
}

skin::DecodedImage frame(std::uint32_t pixel) {
  return {8, 8, field(8, 8, pixel)};
}

TEST(AnnotationInkTest, ChoosesTheAlternativeOnlyWhereThePrimaryVanishes) {
  constexpr std::uint32_t kWhite = 0xFFFFFFFF;
  constexpr std::uint32_t kBlack = 0xFF000000;
  const skin::Layout layout;
  const skin::Rect rect{2, 2, 4, 4};
  const struct {
    const char* name;
    std::vector<skin::DecodedImage> frames;
    std::uint32_t primary, alternative, expected;
  } cases[] = {
      {"white on white", {frame(kWhite)}, kWhite, kBlack, kBlack},
      {"white on black", {frame(kBlack)}, kWhite, kBlack, kWhite},
      {"half transparent", {frame(0x80808080)}, kWhite, kBlack, kWhite},
      {"one frame readable", {frame(kWhite), frame(kBlack)}, kWhite, kBlack, kWhite},
      {"every frame unreadable", {frame(kWhite), frame(0xFFF0F0F0)}, kWhite, kBlack, kBlack},
      {"equal colours", {frame(kWhite)}, kWhite, kWhite, kWhite},
      {"no frames", {}, kWhite, kBlack, kWhite},
  };
  for (const auto& c : cases)
    EXPECT_EQ(skin::TLAnnotationInk(c.frames, layout, {8, 8}, rect, 1, c.primary, c.alternative),
              c.expected)
        << c.name;
  EXPECT_EQ(skin::TLAnnotationInk({frame(kWhite)}, layout, {8, 8}, rect, 0, kWhite, kBlack),
            kWhite);
  EXPECT_EQ(skin::TLAnnotationInk({frame(kWhite)}, layout, {8, 8}, {2, 2, 0, 4}, 1, kWhite, kBlack),
            kWhite);
}

}  // namespace
}  // namespace tolvane
